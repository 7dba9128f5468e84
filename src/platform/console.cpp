// Console services on POSIX systems: isatty, the TIOCGWINSZ ioctl and
// the three standard descriptors. Owns no state.
#include "platform/console.h"

#include <fcntl.h>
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

int reopenclosedstreams()
{
  int stdoutclosed = 0;
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1)
      continue;
    if (fd == STDOUT_FILENO)
      stdoutclosed = 1;
    // Descriptors are handed out lowest first, so this lands on fd.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0)
      close(opened);
  }
  return stdoutclosed;
}
