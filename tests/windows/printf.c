/* A stand-in for the POSIX printf utility, for the cases that use it as a
 * pager ('printf [%s]\n' shows each argument the pager got): the format's
 * %s takes the next argument, \n \t \\ are escapes, %% is a percent sign,
 * and the format is used again while arguments are left. */
#include <stdio.h>

int main(int argc, char **argv)
{
  if (argc < 2)
    return 1;
  int next = 2;
  do {
    for (const char *f = argv[1]; *f; f++) {
      if (*f == '\\' && f[1]) {
        f++;
        putchar(*f == 'n' ? '\n' : *f == 't' ? '\t' : *f);
      } else if (*f == '%' && f[1] == 's') {
        f++;
        if (next < argc)
          fputs(argv[next++], stdout);
      } else if (*f == '%' && f[1] == '%') {
        f++;
        putchar('%');
      } else {
        putchar(*f);
      }
    }
  } while (next < argc);
  return 0;
}
