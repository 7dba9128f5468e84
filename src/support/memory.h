// Fatal-on-failure allocation, growable text buffers and copies of texts.
// Owns no state; a failure message begins with the program name.
#pragma once

#include <cstddef>

// A block of size bytes. On failure writes
// "%s: memory allocation error %s\n" (progname, caller) and exits with 1.
// caller is the calling function's name in parentheses, "(newunit)".
void *allocmem(size_t size, const char *caller);
// calloc with the same fatal rule as allocmem. Fresh memory is not written
// to clear it, so pages the caller never touches are never faulted in.
void *zeroallocmem(size_t count, size_t size, const char *caller);
// realloc with the same fatal rule as allocmem.
void *reallocmem(void *block, size_t size, const char *caller);

// Grows *buf by 100 bytes, or by half its capacity once that is more (so
// 0 -> 100 -> 200 -> 300 -> 450 ...; a line of n bytes then costs O(n)
// copying, not O(n^2/100), where realloc copies). A null block or a zero
// capacity gets a fresh block; otherwise the contents are kept. Fatal on
// failure or past INT_MAX: "%s: memory allocation error (growbuffer)\n",
// exit status 1.
void growbuffer(char **buf, int *capacity);

// Appends formatted text to the terminated string in *buf (capacity in
// *capacity), growing the block to (L+N)*1.5+1 when it is too small. The
// arguments must not point into *buf. Fatal on allocation failure.
void vbufprintf(char **buf, size_t *capacity, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// New copy of s; caller names the function for the failure message
// (null: "(dupstr)").
char *dupstr(const char *s, const char *caller);
// New block of n+1 bytes holding at most the first n bytes of s, zero
// filled, with a terminator at n (null caller: "(dupnstr)").
char *dupnstr(const char *s, size_t n, const char *caller);
