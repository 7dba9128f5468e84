// Placeholder until start-up lands: the program entry.
#include <cstdio>

int main()
{
  fprintf(stderr, "gorva: not built yet\n");
  return 1;
}
