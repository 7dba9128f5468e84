// The program path (/proc/self/exe on Linux, GetModuleFileNameA on
// Windows), and the program-name and data directory rules that start-up
// applies to it. Owns no state.
#include "platform/paths.h"

#include <strings.h>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "support/support.h"

bool ispathseparator(char c) { return c == '/' || c == '\\'; }

const char *lastpathseparator(const char *s)
{
  const char *last = nullptr;
  for (; *s; s++)
    if (ispathseparator(*s))
      last = s;
  return last;
}

#ifdef _WIN32
char *osprogrampath()
{
  // 261 bytes hold any path of the classic limit; a longer one fills the
  // buffer exactly (the text is cut), so grow until it no longer does.
  DWORD size = 261;
  for (;;) {
    char *buf = static_cast<char *>(allocmem(size, "(getprogdir)"));
    DWORD n = GetModuleFileNameA(nullptr, buf, size);
    if (n == 0) {
      free(buf);
      return nullptr;
    }
    if (n < size) {
      buf[n] = 0;
      return buf;
    }
    free(buf);
    if (size > 1 << 16)
      return nullptr;
    size *= 2;
  }
}
#else
char *osprogrampath()
{
  // The link may name a path longer than any fixed buffer: grow until the
  // result no longer fills it.
  size_t size = 256;
  for (;;) {
    char *buf = static_cast<char *>(allocmem(size, "(getprogdir)"));
    ssize_t n = readlink("/proc/self/exe", buf, size);
    if (n < 0) {
      free(buf);
      return nullptr;
    }
    if (static_cast<size_t>(n) < size) {
      buf[n] = 0;
      return buf;
    }
    free(buf);
    if (size > 1 << 20)
      return nullptr;
    size *= 2;
  }
}
#endif

char *getprogramname(const char *argv0)
{
  const char *sep = lastpathseparator(argv0);
  const char *name = sep ? sep + 1 : argv0;
  size_t n = strlen(name);
  const char *dot = strrchr(name, '.');
  if (dot && strlen(dot) == 4 && strcasecmp(dot + 1, "exe") == 0)
    n = dot - name;
  return dupnstr(name, n, "(getprogramname)");
}

char *getdatadir(const char *dir)
{
  if (!dir)
    return nullptr;
  char *copy = dupstr(dir, "(getdatadir)");
  size_t n = strlen(copy);
  if (n > 0 && ispathseparator(copy[n - 1]))
    copy[--n] = 0;
  const char *sep = lastpathseparator(copy);
  const char *last = sep ? sep + 1 : copy;
  if (strcasecmp(last, "bin") != 0) {
    free(copy);
    return nullptr;
  }
  size_t keep = last - copy;
  static const char tail[] = {'s', 'h', 'a', 'r', 'e', pathjoin,
                              'g', 'o', 'r', 'v', 'a', 0};
  char *result =
      static_cast<char *>(allocmem(keep + sizeof tail, "(getdatadir)"));
  memcpy(result, copy, keep);
  memcpy(result + keep, tail, sizeof tail);
  free(copy);
  return result;
}
