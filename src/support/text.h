// Text helpers: the fast path of decimal numbers and the screen width of a
// text. Owns no state; strwidth reads startup.utf8active.
#pragma once

#include <cstddef>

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

// Whether s[0..n) is valid UTF-8 as strwidth decodes it when utf8active is
// 1 (whatever utf8active is). A sequence that begins before s[n] is
// decoded whole: what follows s[n] must be terminated text. Text around
// s[0..n) that is all ASCII changes nothing, so a caller that knows where
// a text's first and last bytes of 0x80 and up are checks only the bytes
// from the one to the other.
bool validutf8(const char *s, size_t n);
