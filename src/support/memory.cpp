// Allocation that ends the program on failure, growable buffers and text
// copies. Owns no state.
#include "support/memory.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/state.h"

namespace {
[[noreturn]] void allocfailure(const char *caller)
{
  fprintf(stderr, "%s: memory allocation error %s\n", nameforerrors(), caller);
  exit(1);
}
}  // namespace

void *allocmem(size_t size, const char *caller)
{
  void *p = malloc(size ? size : 1);
  if (!p)
    allocfailure(caller);
  return p;
}

void *zeroallocmem(size_t count, size_t size, const char *caller)
{
  void *p = calloc(count ? count : 1, size ? size : 1);
  if (!p)
    allocfailure(caller);
  return p;
}

void *reallocmem(void *block, size_t size, const char *caller)
{
  void *p = realloc(block, size ? size : 1);
  if (!p)
    allocfailure(caller);
  return p;
}

void growbuffer(char **buf, int *capacity)
{
  long long step = *capacity / 2 > 100 ? *capacity / 2 : 100;
  long long wanted = static_cast<long long>(*capacity) + step;
  int newcapacity = wanted > INT_MAX ? 0 : static_cast<int>(wanted);
  char *p = nullptr;  // stays null past INT_MAX: out of memory for us
  if (newcapacity > 0)
    p = static_cast<char *>(!*buf || *capacity == 0
                                ? malloc(newcapacity)
                                : realloc(*buf, newcapacity));
  if (!p) {
    fprintf(stderr, "%s: memory allocation error (growbuffer)\n",
            nameforerrors());
    exit(1);
  }
  *buf = p;
  *capacity = newcapacity;
}

void vbufprintf(char **buf, size_t *capacity, const char *format, ...)
{
  const char *old = *buf ? *buf : "";
  size_t oldlen = strlen(old);
  char *saved = dupstr(old, "(vbufprintf)");

  va_list args;
  va_start(args, format);
  int counted = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (counted < 0)
    counted = -1;
  // An encoding error counts as -1 characters; the scratch block is then
  // empty and nothing is appended.
  size_t n = counted < 0 ? 0 : static_cast<size_t>(counted);

  char *scratch = static_cast<char *>(malloc(n + 1));
  if (!scratch) {
    fprintf(stderr, "%s (vbufprintf): memory allocation error\n",
            nameforerrors());
    exit(1);
  }
  if (!*buf || *capacity < oldlen + n + 1) {
    size_t newcapacity = static_cast<size_t>((oldlen + n) * 1.5 + 1);
    if (newcapacity < oldlen + n + 1)
      newcapacity = oldlen + n + 1;
    char *p = static_cast<char *>(realloc(*buf, newcapacity));
    if (!p) {
      fprintf(stderr, "%s (vbufprintf): memory allocation error\n",
              nameforerrors());
      exit(1);
    }
    *buf = p;
    *capacity = newcapacity;
  }
  va_start(args, format);
  vsnprintf(scratch, n + 1, format, args);
  va_end(args);
  memcpy(*buf, saved, oldlen);
  memcpy(*buf + oldlen, scratch, n);
  (*buf)[oldlen + n] = '\0';
  free(saved);
  free(scratch);
}

char *dupstr(const char *s, const char *caller)
{
  size_t n = strlen(s);
  char *p = static_cast<char *>(malloc(n + 1));
  if (!p)
    allocfailure(caller ? caller : "(dupstr)");
  memcpy(p, s, n + 1);
  return p;
}

char *dupnstr(const char *s, size_t n, const char *caller)
{
  // malloc and a cleared tail rather than calloc, which bypasses the C
  // library's per-thread cache: the lexer copies every unit name it reads.
  char *p = static_cast<char *>(malloc(n + 1));
  if (!p)
    allocfailure(caller ? caller : "(dupnstr)");
  size_t len = strnlen(s, n);
  memcpy(p, s, len);
  if (len == n)
    p[n] = '\0';  // the usual case: only the terminator is left to clear
  else
    memset(p + len, 0, n + 1 - len);
  return p;
}
