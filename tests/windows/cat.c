/* A stand-in for the POSIX cat utility: copies standard input, or each file
 * named, to standard output (a pager for the cases that catch what went
 * through the pager). */
#include <stdio.h>

static void copy(FILE *in)
{
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
    fwrite(buffer, 1, n, stdout);
}

int main(int argc, char **argv)
{
  if (argc < 2)
    copy(stdin);
  for (int i = 1; i < argc; i++) {
    FILE *f = fopen(argv[i], "r");
    if (!f)
      return 1;
    copy(f);
    fclose(f);
  }
  return 0;
}
