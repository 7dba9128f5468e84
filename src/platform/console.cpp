// Console services on POSIX systems: isatty, the TIOCGWINSZ ioctl, the
// three standard descriptors and a look into the C library's input buffer.
// Owns no state.
#include "platform/console.h"

#include <cstring>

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

int inputmaywait(FILE *in)
{
#if defined(__GLIBC__)
  // glibc keeps the unread part of a stream's buffer between these two
  // pointers of the public FILE record. After an ungetc that did not fit
  // back into the buffer they cover only the pushed-back bytes, which hold
  // no line end: the answer is then 1, which is always safe.
  const char *p = in->_IO_read_ptr;
  const char *end = in->_IO_read_end;
  while (p && p < end) {
    const char *nl = static_cast<const char *>(
        memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!nl)
      return 1;
    // A backslash before the line end (or before its CR) joins the next
    // physical line, which may not be buffered yet.
    const char *q = nl;
    if (q > p && q[-1] == '\r')
      q--;
    if (q == p || q[-1] != '\\')
      return 0;
    p = nl + 1;
  }
  return 1;
#else
  (void)in;
  return 1;
#endif
}
