// The tee writers and errorout. Owns no state; reads startup.logfile and
// holds the end signals while it writes to the log.
#include "support/tee.h"

#include <cstdarg>

#include "support/signalhold.h"
#include "support/state.h"

int teeprintf(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  if (startup.logfile) {
    // The destructor closes the hold at the end of this block, after the log call has returned, so
    // a signal that came meanwhile is raised there and not in mid-write.
    signalhold hold;
    // The first pass used up args, so the list is started again before it is read a second time.
    va_start(args, format);
    n = vfprintf(startup.logfile, format, args);
    va_end(args);
  }
  return n;
}

void logprintf(const char *format, ...)
{
  if (!startup.logfile)
    return;
  signalhold hold;
  va_list args;
  va_start(args, format);
  vfprintf(startup.logfile, format, args);
  va_end(args);
}

void teeputchar(char c)
{
  putchar(c);
  if (startup.logfile) {
    signalhold hold;
    putc(c, startup.logfile);
  }
}

void teeputs(const char *s)
{
  fputs(s, stdout);
  if (startup.logfile) {
    signalhold hold;
    fputs(s, startup.logfile);
  }
}

void teewrite(const char *s, size_t n)
{
  // The length comes from n, so s needs no terminator.
  fwrite(s, 1, n, stdout);
  if (startup.logfile) {
    signalhold hold;
    fwrite(s, 1, n, startup.logfile);
  }
}

FILE *errorout()
{
  fflush(stdout);
  return stderr;
}
