// Console services: whether standard output is a terminal (a console on
// Windows), how many rows it shows, the three standard streams held open,
// and a look into the C library's input buffer (the two reads of it that
// every typed line makes are inline in console.h). POSIX: isatty, the
// TIOCGWINSZ ioctl, the descriptors 0 to 2. Windows: the console handle's
// mode and screen-buffer information, the C runtime's descriptors. Owns no
// state.
#include "platform/console.h"

#include <cstring>

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#ifdef _WIN32
namespace {
// The console behind standard output, or null when output goes to a file,
// a pipe or the NUL device (which the C runtime's isatty takes for a
// terminal, being a character device).
HANDLE outputconsole()
{
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (h == INVALID_HANDLE_VALUE || h == nullptr || !GetConsoleMode(h, &mode))
    return nullptr;
  return h;
}
}  // namespace

int consoleisterminal() { return outputconsole() ? 1 : 0; }

int consolerows()
{
  // The rows of the visible window, not of the whole scroll-back buffer.
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE h = outputconsole();
  if (h && GetConsoleScreenBufferInfo(h, &info)) {
    int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (rows > 0)
      return rows;
  }
  return 20;
}

int reopenclosedstreams()
{
  // A program started without a standard stream has no valid handle behind
  // the descriptor; NUL takes its place, as /dev/null does on POSIX.
  int stdoutclosed = 0;
  for (int fd = 0; fd <= 2; fd++) {
    if (_get_osfhandle(fd) >= 0)
      continue;
    if (fd == 1)
      stdoutclosed = 1;
    int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened >= 0 && opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
  return stdoutclosed;
}
#else
int consoleisterminal() { return isatty(STDOUT_FILENO) ? 1 : 0; }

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
#endif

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
