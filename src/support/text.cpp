// The fast path of decimal numbers and the screen width of a text. Owns no
// state; strwidth reads startup.utf8active.
#include "support/text.h"

#include <cstdint>
#include <cstring>

#include "support/state.h"

// The value of a plain decimal text at s (digits, maybe a point and more
// digits, maybe an exponent, no hexadecimal form) with at most 15
// significant digits and at most 22 after the point: the digits make an
// integer below 2^53 and the power of ten is exact, so their quotient or
// product is the correctly rounded value that strtod returns too. False
// for any other text, which is then left to strtod; *end is set only on
// success. Most numbers in definitions and input are of this form, and
// strtod costs several hundred instructions a number.
bool plaindecimal(const char *s, double *value, const char **end)
{
  static const double powers[] = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // One loop for the whole part and one for the fraction, so that a digit
  // costs a compare and a multiply-add: every number of a definition and
  // of a typed line comes here. Leading zeros (those after the point too,
  // while no other digit has come) are not significant; every digit after
  // the point is a place. m wraps only past 15 significant digits, where
  // the text is declined anyway.
  auto digit = [](char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
  };
  const char *p = s;
  while (*p == '0')
    p++;
  const char *first = p;  // the whole part's first significant digit
  unsigned long long m = 0;
  for (unsigned d; (d = digit(*p)) < 10; p++)
    m = m * 10 + d;
  size_t significant = static_cast<size_t>(p - first);
  bool digits = p != s;
  // A whole number with nothing after it that could extend it (a point, an
  // exponent, a hexadecimal form) is m itself, exactly: what the rest
  // below would give, m times 10^0, without its checks.
  unsigned folded = static_cast<unsigned char>(*p) | 0x20u;
  if (digits && significant <= 15 && *p != '.' && folded != 'e' &&
      folded != 'x' && folded != 'p') {
    *value = static_cast<double>(m);
    *end = p;
    return true;
  }
  size_t places = 0;
  if (*p == '.') {
    const char *fraction = ++p;
    if (significant == 0)
      while (*p == '0')
        p++;
    first = p;
    for (unsigned d; (d = digit(*p)) < 10; p++)
      m = m * 10 + d;
    significant += static_cast<size_t>(p - first);
    places = static_cast<size_t>(p - fraction);
    digits = digits || places > 0;
  }
  if (significant > 15 || places > 22)
    return false;
  if (!digits || *p == 'x' || *p == 'X' || *p == 'p' || *p == 'P')
    return false;
  // An exponent (strtod takes one only with a digit after the optional
  // sign; without, the number ends before the 'e'). The value is then
  // m * 10^(exponent - places), still exact while that power is one of the
  // table's: one multiplication or division of two exact values rounds
  // correctly.
  int scale = -static_cast<int>(places);
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    bool negative = *q == '-';
    if (*q == '+' || *q == '-')
      q++;
    if (*q >= '0' && *q <= '9') {
      int exponent = 0;
      for (; *q >= '0' && *q <= '9'; q++)
        if ((exponent = exponent * 10 + (*q - '0')) > 1000)
          return false;
      scale += negative ? -exponent : exponent;
      p = q;
    }
  }
  if (scale < -22 || scale > 22)
    return false;
  *value = scale < 0 ? static_cast<double>(m) / powers[-scale]
                     : static_cast<double>(m) * powers[scale];
  *end = p;
  return true;
}

namespace {
// The screen columns of p[0..stop) as strwidth counts them, or -1 when it
// is not valid UTF-8. A sequence that begins before stop is decoded whole,
// so the bytes after stop must be terminated text (its terminator is never
// a continuation byte).
int utf8width(const unsigned char *p, const unsigned char *stop)
{
  // Decode by hand rather than through mbstowcs: the result must not depend
  // on which locale the C library happens to have, and a scratch buffer is
  // not needed. Overlong forms, surrogates and code points above U+10FFFF are
  // invalid, as the C library's UTF-8 decoder treats them.
  // Runs of ASCII, one column per byte, are taken eight bytes at a time:
  // start-up measures every line of the database.
  int width = 0;
  while (p < stop) {
    if (stop - p >= 8) {
      uint64_t eight;
      memcpy(&eight, p, sizeof eight);
      if ((eight & 0x8080808080808080u) == 0) {
        p += 8;
        width += 8;
        continue;
      }
    }
    unsigned c = *p;
    int extra;
    unsigned cp;
    if (c < 0x80) {
      p++;
      width++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return -1;
    }
    p++;
    for (int i = 0; i < extra; i++, p++) {
      if ((*p & 0xC0) != 0x80)
        return -1;
      cp = (cp << 6) | (*p & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return -1;
    width += cp > 0xFFFF ? 2 : 1;
  }
  return width;
}
}  // namespace

int strwidth(const char *s)
{
  if (!startup.utf8active)
    return static_cast<int>(strlen(s));
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  return utf8width(p, p + strlen(s));
}

bool validutf8(const char *s, size_t n)
{
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  return utf8width(p, p + n) != -1;
}
