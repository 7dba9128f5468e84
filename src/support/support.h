// Output writers that copy conversion output to the log file,
// fatal-on-failure allocation, growable text buffers and text width. Owns
// no state; the writers read logfile, messages progname, strwidth
// utf8active. (The pager choice is platform/pager.h.)
#pragma once

#include <cstddef>
#include <cstdio>

// The three writers hold the end signals while they write to the log
// (support/signalhold.h).
// printf to standard output, then the same text to the log file when it is
// open. Returns the character count of the last write.
int teeprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// printf to the log file alone, when it is open (the lines of the inputs);
// holds the end signals meanwhile.
void logprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// One character to standard output, then to the log file when it is open.
void teeputchar(char c);
// A text (no line end added) to standard output, then to the log file.
void teeputs(const char *s);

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

// The value of a plain decimal text at s (digits with at most one point,
// at most 15 significant digits and 22 after the point, maybe an exponent
// that leaves the value a whole number times a power of ten from 1e-22 to
// 1e22), the same as strtod gives; *end gets the byte after it, where
// strtod would put it. False, and nothing set, for any other text: the
// caller falls back on strtod.
bool plaindecimal(const char *s, double *value, const char **end);

// Screen columns of s: its byte length when utf8active is 0; otherwise the
// count of UTF-16 code units of the decoded text, or -1 when s is not valid
// UTF-8. Allocates nothing; cannot fail.
int strwidth(const char *s);

// Standard error, once standard output has been flushed: whatever the
// program wrote before a message then comes before it for a reader of both
// streams. Every message written while answers may be buffered goes here.
FILE *errorout();
