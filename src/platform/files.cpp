// Safe opening of the files the program reads and of the log, in a POSIX
// form and a Windows form. Owns the probed descriptors kept for the open
// that follows (keptprobes, keeping; docs/state.md), nothing else.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "support/state.h"
#else
#include <unistd.h>
#endif

#include "support/support.h"

const char *fileerrortext(int error)
{
  if (error == file_notregular)
    return "not a regular file";
  if (error == file_plantedlink)
    return "symbolic link owned by another user in a shared directory";
  return strerror(error);
}

#ifdef _WIN32

namespace {
// Windows names files in UTF-16, and a name reaches us in one of two
// encodings: the ANSI code page (environment variables, the program's own
// path) or, when UTF-8 is on, UTF-8 (the command line, see
// platform/arguments.h; the database's include lines). With UTF-8 on, a
// name that is valid UTF-8 beyond ASCII is opened as UTF-8 first, and as
// ANSI when no file has that name; otherwise as ANSI only.
bool asutf8(const char *path, std::wstring *wide)
{
  if (!startup.utf8active)
    return false;
  bool ascii = true;
  for (const char *p = path; *p; p++)
    if (static_cast<unsigned char>(*p) >= 0x80)
      ascii = false;
  if (ascii)
    return false;
  int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (n <= 0)
    return false;
  wide->assign(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide->data(), n);
  wide->resize(static_cast<size_t>(n - 1));
  return true;
}

int statname(const char *path, struct _stat64 *st)
{
  std::wstring wide;
  if (asutf8(path, &wide) && _wstat64(wide.c_str(), st) == 0)
    return 0;
  return _stat64(path, st);
}

// A new file is always named in the one encoding (UTF-8 when it is on).
int openname(const char *path, int flags, int mode)
{
  std::wstring wide;
  if (!asutf8(path, &wide))
    return _open(path, flags, mode);
  int fd = _wopen(wide.c_str(), flags, mode);
  if (fd < 0 && errno == ENOENT && !(flags & _O_CREAT))
    fd = _open(path, flags, mode);
  return fd;
}
}  // namespace

namespace {
// openreadfd without the kept probes.
int opennew(const char *path, int allowpipe, int *pipe)
{
  (void)allowpipe;  // a named pipe is no file name on Windows
  if (pipe)
    *pipe = 0;
  struct _stat64 st;
  if (statname(path, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) {
    errno = EISDIR;
    return -1;
  }
  int fd = openname(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT, 0);
  if (fd < 0)
    return -1;
  if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    errno = file_notregular;
    return -1;
  }
  return fd;
}
}  // namespace

FILE *openreadfile(const char *path, int allowpipe)
{
  int fd = openreadfd(path, allowpipe);
  if (fd < 0)
    return nullptr;
  FILE *f = _fdopen(fd, "rb");
  if (!f)
    _close(fd);
  return f;
}

size_t readfd(int fd, char *buf, size_t n, int *error)
{
  *error = 0;
  size_t got = 0;
  while (got < n) {
    size_t want = n - got;
    if (want > 1u << 30)
      want = 1u << 30;
    int r = _read(fd, buf + got, static_cast<unsigned>(want));
    if (r < 0)
      *error = errno;
    if (r <= 0)
      break;
    got += static_cast<size_t>(r);
  }
  return got;
}

int unreadfd(int fd, size_t n)
{
  return _lseeki64(fd, -static_cast<__int64>(n), SEEK_CUR) < 0 ? -1 : 0;
}

void closefd(int fd) { _close(fd); }

FILE *openlogfile(const char *path)
{
  struct _stat64 st;
  if (statname(path, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) {
    errno = EISDIR;
    return nullptr;
  }
  int fd =
      openname(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_TEXT | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
  if (fd < 0)
    return nullptr;
  FILE *f = _fdopen(fd, "a");
  if (!f)
    _close(fd);
  return f;
}

#else

namespace {

// Whether the symbolic link at path, owned by linkowner, may be followed:
// the rule of the kernel's protected_symlinks, applied here because a
// machine may have it off. Inside a world-writable sticky directory a link
// is followed only when it belongs to the user or to the directory's
// owner; anywhere else always.
bool mayfollow(const char *path, uid_t linkowner)
{
  const char *slash = strrchr(path, '/');
  std::string dir = slash ? std::string(path, slash == path ? 1 : slash - path)
                          : std::string(".");
  struct stat st;
  if (stat(dir.c_str(), &st) != 0)
    return true;  // the open that follows reports the fault
  bool shared = (st.st_mode & S_IWOTH) && (st.st_mode & S_ISVTX);
  return !shared || linkowner == geteuid() || linkowner == st.st_uid;
}

// fd as a stream, or null (fd closed). With blocking 1, O_NONBLOCK (set
// for an open that must not wait) is cleared first.
FILE *streamof(int fd, const char *mode, bool blocking)
{
  if (blocking) {
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  FILE *f = fdopen(fd, mode);
  if (!f) {
    int e = errno;
    close(fd);
    errno = e;
  }
  return f;
}

}  // namespace

namespace {
// openreadfd without the kept probes.
int opennew(const char *path, int allowpipe, int *pipe)
{
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (!S_ISREG(st.st_mode) && !(allowpipe && S_ISFIFO(st.st_mode)))
    error = file_notregular;
  if (error) {
    close(fd);
    errno = error;
    return -1;
  }
  // A pipe is read with blocking reads; on a regular file O_NONBLOCK has
  // no effect, so it costs no call to clear it.
  if (S_ISFIFO(st.st_mode))
    fcntl(fd, F_SETFL, O_RDONLY);
  if (pipe)
    *pipe = S_ISFIFO(st.st_mode);
  return fd;
}
}  // namespace

FILE *openreadfile(const char *path, int allowpipe)
{
  // openreadfd has made a pipe's reads blocking, and O_NONBLOCK does
  // nothing to a regular file's: no fcntl calls are needed here.
  int fd = openreadfd(path, allowpipe);
  return fd < 0 ? nullptr : streamof(fd, "r", false);
}

size_t readfd(int fd, char *buf, size_t n, int *error)
{
  *error = 0;
  size_t got = 0;
  while (got < n) {
    size_t want = n - got;
    ssize_t r = read(fd, buf + got, want);
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0)
      *error = errno;
    if (r <= 0)
      break;
    got += static_cast<size_t>(r);
  }
  return got;
}

int unreadfd(int fd, size_t n)
{
  return lseek(fd, -static_cast<off_t>(n), SEEK_CUR) < 0 ? -1 : 0;
}

void closefd(int fd) { close(fd); }

FILE *openlogfile(const char *path)
{
  struct stat link;
  int nofollow = O_NOFOLLOW;
  if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
    if (!mayfollow(path, link.st_uid)) {
      errno = file_plantedlink;
      return nullptr;
    }
    nofollow = 0;
  }
  // O_NOFOLLOW: a link that appears after the test above is not followed.
  // O_NONBLOCK: a FIFO without a reader fails (ENXIO) instead of waiting.
  int fd = open(path,
                O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC |
                    O_NONBLOCK | nofollow,
                0666);
  if (fd < 0)
    return nullptr;
  return streamof(fd, "a", true);
}

#endif

namespace {

// Descriptors that probereadfile found readable while keepprobes is on,
// each kept for the openreadfd of the same path that follows (start-up
// looks for each data file, then reads it). A slot is free when its path
// is null.
struct keptprobe {
  char *path;  // a copy of the path probed
  int fd;      // open as openreadfd opened it; no byte read yet
};
keptprobe keptprobes[4];
bool keeping = false;  // between keepprobes(1) and keepprobes(0)

// The kept descriptor of path, no longer kept, or -1.
int takeprobe(const char *path)
{
  for (keptprobe &k : keptprobes)
    if (k.path && strcmp(k.path, path) == 0) {
      free(k.path);
      k.path = nullptr;
      return k.fd;
    }
  return -1;
}

}  // namespace

int openreadfd(const char *path, int allowpipe, int *pipe)
{
  int fd = takeprobe(path);
  if (fd < 0)
    return opennew(path, allowpipe, pipe);
  if (pipe)
    *pipe = 0;  // the probe took only a regular file
  return fd;
}

int probereadfile(const char *path)
{
  int fd = opennew(path, 0, nullptr);
  if (fd < 0)
    return 0;
  keptprobe *slot = nullptr;
  bool kept = false;  // the same path probed before and not yet opened
  for (keptprobe &k : keptprobes)
    if (!k.path)
      slot = slot ? slot : &k;
    else if (strcmp(k.path, path) == 0)
      kept = true;
  if (keeping && slot && !kept) {
    slot->path = dupstr(path, "(probereadfile)");
    slot->fd = fd;
  } else {
    closefd(fd);
  }
  return 1;
}

void keepprobes(int on)
{
  keeping = on;
  if (on)
    return;
  for (keptprobe &k : keptprobes)
    if (k.path) {
      closefd(k.fd);
      free(k.path);
      k.path = nullptr;
    }
}
