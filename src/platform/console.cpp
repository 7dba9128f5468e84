// Console services on POSIX systems: isatty and the TIOCGWINSZ ioctl.
#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

int consoleisterminal()
{
  return isatty(STDOUT_FILENO) ? 1 : 0;
}

int consolerows()
{
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0)
    return ws.ws_row;
  return 20;
}
