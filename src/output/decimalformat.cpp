// Correctly rounded decimal digits of a double by exact integer arithmetic,
// and printf's %e, %f and %g layouts written from them. Owns no state.
// A double is m * 2^q with m < 2^53; its scaled value m * 2^q * 10^k is
// m * 5^k * 2^(q+k), so with 5^k in 128 bits (k <= 32) the integer part and
// the exact place of the dropped fraction (zero, below half, half, above)
// come from one multiplication and a shift, or for k < 0 one division by
// 5^-k. Nothing is approximated: where the numbers do not fit, it declines.
#include "output/decimalformat.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
__extension__ typedef unsigned __int128 u128;

// One printf conversion, %[flags][width][.precision]type.
struct formatspec {
  bool left;       // '-': pad on the right
  bool plus;       // '+': a sign on positive values too
  bool space;      // ' ': a blank where a positive value has no sign
  bool zero;       // '0': pad with zeros after the sign
  bool alternate;  // '#': keep the point
  int width;       // minimum field width, 0 for none
  int precision;   // as written; -1 when absent
  char type;       // one of e E f F g G
};

// 5^32 is the largest power of five below 2^75, so m * 5^k fits 128 bits.
constexpr std::array<u128, 33> pow5 = [] {
  std::array<u128, 33> t{};
  u128 p = 1;
  for (u128 &x : t) {
    x = p;
    p *= 5;
  }
  return t;
}();

// 10^19 is the largest power of ten below 2^64.
constexpr std::array<uint64_t, 20> pow10 = [] {
  std::array<uint64_t, 20> t{};
  uint64_t p = 1;
  for (uint64_t &x : t) {
    x = p;
    p *= 10;
  }
  return t;
}();

// Powers of ten that a double holds exactly.
constexpr double exact10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Where the fraction dropped by taking the integer part lies.
enum tailkind { tail_zero, tail_below, tail_half, tail_above };

tailkind classify(u128 rem, u128 den)
{
  if (rem == 0)
    return tail_zero;
  u128 rest = den - rem;  // rem < den, so no overflow
  return rem < rest ? tail_below : rem == rest ? tail_half : tail_above;
}

// The finite normal v as m * 2^q; 0 for zero, subnormals, inf and nan.
int decompose(double v, uint64_t *m, int *q)
{
  uint64_t bits = std::bit_cast<uint64_t>(v);
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0 || biased == 0x7ff)
    return 0;
  *m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  *q = biased - 1075;
  return 1;
}

// Where in [0, 2^bits) the low bits rem of a shifted-out fraction lie.
tailkind classifybits(uint64_t rem, int bits)
{
  uint64_t half = uint64_t{1} << (bits - 1);
  return rem == 0      ? tail_zero
         : rem < half  ? tail_below
         : rem == half ? tail_half
                       : tail_above;
}

// floor(m * 2^q * 10^k) in *f and the dropped fraction's place in *tail;
// 0 when the exact arithmetic would not fit 128 bits or the integer part
// 64 bits.
[[gnu::always_inline]] inline int scale(uint64_t m, int q, int k, uint64_t *f,
                                        tailkind *tail)
{
  if (k >= 0) {
    if (k > 32)  // 5^33 past 2^76: m * 5^k could pass 2^128
      return 0;
    u128 p = m * pow5[k];
    uint64_t low = static_cast<uint64_t>(p);
    uint64_t high = static_cast<uint64_t>(p >> 64);
    int s = q + k;
    if (s >= 0) {
      if (high != 0 || (s > 0 && (s >= 64 || low >> (64 - s) != 0)))
        return 0;
      *f = low << s;
      *tail = tail_zero;
      return 1;
    }
    int r = -s;  // p / 2^r, r >= 1
    if (r < 64) {
      if (high >> r != 0)
        return 0;
      *f = low >> r | high << (64 - r);
      *tail = classifybits(low & ((uint64_t{1} << r) - 1), r);
      return 1;
    }
    if (r >= 128) {  // 0 < p < 2^128: the integer part is 0
      uint64_t top = uint64_t{1} << 63;
      *f = 0;
      *tail = r > 128 || high < top     ? tail_below
              : high == top && low == 0 ? tail_half
                                        : tail_above;
      return 1;
    }
    int t = r - 64;  // the shifted-out bits are high's low t bits and low
    *f = high >> t;
    if (t == 0) {
      *tail = classifybits(low, 64);
    } else {
      tailkind h = classifybits(high & ((uint64_t{1} << t) - 1), t);
      if (h == tail_zero)
        *tail = low == 0 ? tail_zero : tail_below;
      else if (h == tail_half)
        *tail = low == 0 ? tail_half : tail_above;
      else
        *tail = h;
    }
    return 1;
  }
  int j = -k;
  if (j > 27)  // 5^28 past 2^64
    return 0;
  uint64_t d = static_cast<uint64_t>(pow5[j]);
  int s = q - j;  // m * 2^q * 10^-j is m * 2^s / 5^j
  if (s >= 0) {
    if (s > 74)  // m << s past 2^128
      return 0;
    u128 num = u128{m} << s;
    if (num >> 64 == 0) {
      uint64_t n64 = static_cast<uint64_t>(num);
      *f = n64 / d;
      *tail = classify(n64 % d, d);
    } else {
      if (num / d >> 64 != 0)
        return 0;
      *f = static_cast<uint64_t>(num / d);
      *tail = classify(num % d, d);
    }
    return 1;
  }
  int r = -s;
  if (r >= 64 || d > (~uint64_t{0} >> r)) {  // the divisor passes m < 2^53
    *f = 0;
    *tail = tail_below;
    return 1;
  }
  uint64_t den = d << r;
  *f = m / den;
  *tail = classify(m % den, den);
  return 1;
}

const char digitpairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v < 10^8 as eight digits, leading zeros included.
[[gnu::always_inline]] inline void writeeight(char *p, uint32_t v)
{
  // Divisions by 10^4 and 10^2 as multiplications by their reciprocals,
  // exact in these ranges (gcc otherwise picks a slow div here).
  uint32_t high = static_cast<uint32_t>(uint64_t{v} * 109951163 >> 40);
  uint32_t low = v - high * 10000;
  uint32_t hh = high * 5243 >> 19, lh = low * 5243 >> 19;  // x < 10^4
  memcpy(p, digitpairs + 2 * hh, 2);
  memcpy(p + 2, digitpairs + 2 * (high - hh * 100), 2);
  memcpy(p + 4, digitpairs + 2 * lh, 2);
  memcpy(p + 6, digitpairs + 2 * (low - lh * 100), 2);
}

// Room for the digits of a 64-bit integer, written in whole groups of
// eight that end at the middle, and readable past them so that runs of
// them are copied 24 bytes at a time.
struct digitbuffer {
  char text[48];
};

// The count (1 to 24) decimal digits of d < 10^count, leading zeros
// included.
[[gnu::always_inline]] inline const char *writedigits(digitbuffer *b,
                                                      uint64_t d, int count)
{
  if (count <= 8) {
    writeeight(b->text + 16, static_cast<uint32_t>(d));
    return b->text + 24 - count;
  }
  char *end = b->text + 24;
  for (int left = count; left > 0; left -= 8) {
    end -= 8;
    writeeight(end, static_cast<uint32_t>(d % 100000000));
    d /= 100000000;
  }
  return b->text + 24 - count;
}

// The number of '0' bytes just before end, in a run of digits from
// writedigits that starts with a nonzero digit (which ends the count).
int trailingzeros(const char *end)
{
  int zeros = 0;
  for (;;) {
    uint64_t w;
    memcpy(&w, end - zeros - 8, 8);
    w ^= 0x3030303030303030;  // '0' bytes become zero bytes
    if (w != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return zeros + std::countl_zero(w) / 8;
      else
        return zeros + std::countr_zero(w) / 8;
    }
    zeros += 8;
  }
}

// Copies a run of at most 24 digits to p (which has 24 bytes of room) and
// returns its end.
char *copyrun(char *p, const char *digits, int count)
{
  memcpy(p, digits, 24);
  return p + count;
}

// Copies n bytes, with a few overlapping word moves for the usual short
// texts instead of a call.
void copytext(char *to, const char *from, int n)
{
  if (n >= 8 && n <= 16) {
    memcpy(to, from, 8);
    memcpy(to + n - 8, from + n - 8, 8);
  } else if (n > 16 && n <= 32) {
    memcpy(to, from, 16);
    memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 4 && n < 8) {
    memcpy(to, from, 4);
    memcpy(to + n - 4, from + n - 4, 4);
  } else {
    memcpy(to, from, n);
  }
}

// The number of decimal digits of d, at least 1.
int countdigits(uint64_t d)
{
  int n = 1;
  while (n < 20 && d >= pow10[n])
    n++;
  return n;
}

// Appends the exponent part, e+XX or e-XXX.
char *writeexponent(char *p, int x, char e)
{
  *p++ = e;
  *p++ = x < 0 ? '-' : '+';
  unsigned a = static_cast<unsigned>(x < 0 ? -x : x);
  if (a >= 100) {
    *p++ = static_cast<char>('0' + a / 100);
    a %= 100;
  }
  memcpy(p, digitpairs + 2 * a, 2);
  return p + 2;
}

// digits * 10^power as strtod reads it: exact when both factors are exact
// doubles, since one operation rounds correctly; nan otherwise.
double decimalvalue(uint64_t digits, int power)
{
  if (digits > (uint64_t{1} << 53) || power > 22 || power < -22)
    return NAN;
  double d = static_cast<double>(digits);
  return power >= 0 ? d * exact10[power] : d / exact10[-power];
}
// The first n (1 to 17) significant digits of |v|, correctly rounded, as an
// integer in [10^(n-1), 10^n) in *digits, and the decimal exponent of the
// first digit in *exponent: |v| rounds to digits * 10^(exponent - n + 1).
// Returns 0 (outputs unspecified) for zero, a subnormal, inf or nan, a
// magnitude outside the range the arithmetic covers (roughly 1e-25 to 1e35
// at eight digits, narrower at more), or a value exactly halfway between
// two candidates.
[[gnu::always_inline]] inline int significantdigits(double v, int n,
                                                    uint64_t *digits,
                                                    int *exponent)
{
  uint64_t m;
  int q;
  if (n < 1 || n > 17 || !decompose(v, &m, &q))
    return 0;
  // floor(log10 of 2^e2) for the binary exponent e2 of v (exact for
  // |e2| <= 1100): the decimal exponent of v is x or x + 1.
  int x = ((q + 52) * 78913) >> 18;
  uint64_t f;
  tailkind tail;
  if (!scale(m, q, n - 1 - x, &f, &tail))
    return 0;
  if (f >= pow10[n]) {  // one digit too many: v is at least 10^(x+1)
    if (f >= pow10[n + 1])
      return 0;
    unsigned last = static_cast<unsigned>(f % 10);
    f /= 10;
    x++;
    if (last < 5)
      tail = last == 0 && tail == tail_zero ? tail_zero : tail_below;
    else if (last == 5)
      tail = tail == tail_zero ? tail_half : tail_above;
    else
      tail = tail_above;
  } else if (f < pow10[n - 1]) {
    return 0;
  }
  if (tail == tail_half)
    return 0;
  uint64_t d = f + (tail == tail_above);
  if (d == pow10[n]) {  // rounded up to the next power of ten
    d = pow10[n - 1];
    x++;
  }
  *digits = d;
  *exponent = x;
  return 1;
}

// Reads format as a single conversion of the kind writespec writes; 0 for
// anything else (other text around it, a grouping flag, a length
// modifier, another type, a width or precision past what is written here).
[[gnu::always_inline]] inline int parsespec(const char *format,
                                            formatspec *spec)
{
  const char *s = format;
  if (*s++ != '%')
    return 0;
  *spec = formatspec{false, false, false, false, false, 0, -1, 0};
  for (; *s != '.'; s++) {  // the usual "%.8g" has no flags and no width
    if (*s == '-')
      spec->left = true;
    else if (*s == '+')
      spec->plus = true;
    else if (*s == ' ')
      spec->space = true;
    else if (*s == '0')
      spec->zero = true;
    else if (*s == '#')
      spec->alternate = true;
    else
      break;
  }
  while (*s >= '0' && *s <= '9') {
    spec->width = spec->width * 10 + (*s++ - '0');
    if (spec->width > 100)
      return 0;
  }
  if (*s == '.') {
    s++;
    spec->precision = 0;
    while (*s >= '0' && *s <= '9') {
      spec->precision = spec->precision * 10 + (*s++ - '0');
      if (spec->precision > 100)
        return 0;
    }
  }
  char t = *s;
  if (!(t == 'e' || t == 'E' || t == 'f' || t == 'F' || t == 'g' || t == 'G') ||
      s[1] != '\0')
    return 0;
  spec->type = t;
  return 1;
}

// |v| * 10^places rounded to the nearest integer, in *digits; 0 as
// significantdigits, and also when the result reaches 2^64.
inline int roundfixed(double v, int places, uint64_t *digits)
{
  uint64_t m;
  int q;
  uint64_t f;
  tailkind tail;
  if (places < 0 || !decompose(v, &m, &q) || !scale(m, q, places, &f, &tail) ||
      tail == tail_half || f >= ~uint64_t{0})
    return 0;
  *digits = f + (tail == tail_above);
  return 1;
}

// Writes the body of %e (no sign): the n digits from writedigits, the
// point, the exponent; returns its end. p has 48 bytes of room.
[[gnu::always_inline]] inline char *writeebody(char *p, const char *digits,
                                               int n, int x, char e,
                                               bool alternate)
{
  *p++ = digits[0];
  if (n > 1 || alternate)
    *p++ = '.';
  p = copyrun(p, digits + 1, n - 1);
  return writeexponent(p, x, e);
}

// Writes the body of %g (no sign, no '#') from the n digits of writedigits
// for decimal exponent x; returns its end. p has 48 bytes of room.
[[gnu::always_inline]] inline char *writegbody(char *p, const char *digits,
                                               int n, int x, char e)
{
  int kept = n - trailingzeros(digits + n);  // trailing zeros go
  if (x < -4 || x >= n) {
    *p++ = digits[0];
    if (kept > 1)
      *p++ = '.';
    p = copyrun(p, digits + 1, kept - 1);
    return writeexponent(p, x, e);
  }
  if (x >= 0) {
    int whole = x + 1;  // at most n - 1 zeros follow the kept digits
    if (kept <= whole) {
      copyrun(p, digits, kept);
      memset(p + kept, '0', 16);
      return p + whole;
    }
    p = copyrun(p, digits, whole);
    *p++ = '.';
    return copyrun(p, digits + whole, kept - whole);
  }
  *p++ = '0';
  *p++ = '.';
  memset(p, '0', 4);  // x >= -4: at most three zeros
  p += -x - 1;
  return copyrun(p, digits, kept);
}

// decimalformat for "%.Ng" and "%.Ne" (no flags, no width) into buf of at
// least 64 bytes.
[[gnu::always_inline]] inline int writeplain(char *buf, int precision,
                                             char type, double v, double *shown)
{
  int n = type == 'e' ? precision + 1 : precision == 0 ? 1 : precision;
  uint64_t d;
  int x;
  if (!significantdigits(v, n, &d, &x))
    return -1;
  digitbuffer scratch;
  const char *digits = writedigits(&scratch, d, n);
  char *p = buf;
  if (v < 0)
    *p++ = '-';
  p = type == 'e' ? writeebody(p, digits, n, x, 'e', false)
                  : writegbody(p, digits, n, x, 'e');
  *p = '\0';
  if (shown) {
    double value = decimalvalue(d, x - n + 1);
    *shown = v < 0 ? -value : value;
  }
  return static_cast<int>(p - buf);
}

// decimalformat for the conversion in spec.
[[gnu::always_inline]] inline int writespec(char *buf, size_t size,
                                            const formatspec *spec, double v,
                                            double *shown)
{
  // The sign goes in text[0] and the body after it; the body is at most 41
  // bytes (20 integer digits, the point, 19 decimals), and copyrun needs 24
  // more, so the padding is added when the text is copied out.
  char text[72];
  char *p = text + 1;
  double value = NAN;
  int precision = spec->precision;
  char type = spec->type;
  char e = type == 'E' || type == 'G' ? 'E' : 'e';
  digitbuffer scratch;
  uint64_t d;
  int x;
  if (type == 'f' || type == 'F') {
    if (precision < 0)
      precision = 6;
    if (precision > 19 || !roundfixed(v, precision, &d))
      return -1;
    uint64_t whole = d / pow10[precision];
    int n = countdigits(whole);
    p = copyrun(p, writedigits(&scratch, whole, n), n);
    if (precision > 0 || spec->alternate)
      *p++ = '.';
    if (precision > 0)
      p = copyrun(p, writedigits(&scratch, d % pow10[precision], precision),
                  precision);
    if (shown)
      value = decimalvalue(d, -precision);
  } else if (type == 'e' || type == 'E') {
    if (precision < 0)
      precision = 6;
    int n = precision + 1;
    if (!significantdigits(v, n, &d, &x))
      return -1;
    p = writeebody(p, writedigits(&scratch, d, n), n, x, e, spec->alternate);
    if (shown)
      value = decimalvalue(d, x - n + 1);
  } else {
    // glibc writes %#g of a value that rounds up to the next power of ten
    // in the exponent form without the trailing zeros ("1.e+06"), so the
    // alternate form of g is left to the C library whole.
    int n = precision < 0 ? 6 : precision == 0 ? 1 : precision;
    if (spec->alternate || !significantdigits(v, n, &d, &x))
      return -1;
    p = writegbody(p, writedigits(&scratch, d, n), n, x, e);
    if (shown)
      value = decimalvalue(d, x - n + 1);
  }

  char sign = v < 0 ? '-' : spec->plus ? '+' : spec->space ? ' ' : 0;
  char *start = text + 1;
  if (sign)
    *--start = sign;
  int len = static_cast<int>(p - start);
  int pad = spec->width > len ? spec->width - len : 0;
  if (static_cast<size_t>(len + pad) >= size)
    return -1;
  char *out = buf;
  if (pad == 0) {
    copytext(out, start, len);
    out += len;
  } else if (spec->left) {
    memcpy(out, start, len);
    memset(out + len, ' ', pad);
    out += len + pad;
  } else if (spec->zero) {
    if (sign)
      *out++ = sign;
    memset(out, '0', pad);
    memcpy(out + pad, text + 1, p - (text + 1));
    out += pad + (p - (text + 1));
  } else {
    memset(out, ' ', pad);
    memcpy(out + pad, start, len);
    out += pad + len;
  }
  *out = '\0';
  if (shown)
    *shown = v < 0 ? -value : value;
  return len + pad;
}
// decimalformat for every format but the plain ones, out of line so that
// the plain path keeps a small frame.
[[gnu::noinline]] int writeother(char *buf, size_t size, const char *format,
                                 double v, double *shown)
{
  formatspec spec;
  if (!parsespec(format, &spec))
    return -1;
  return writespec(buf, size, &spec, v, shown);
}
}  // namespace

plainformat readplainformat(const char *s)
{
  if (s[0] == '%' && s[1] == '.' && s[2] >= '0' && s[2] <= '9') {
    int i = 3, precision = s[2] - '0';
    if (s[3] >= '0' && s[3] <= '9')
      precision = precision * 10 + (s[i++] - '0');
    if ((s[i] == 'g' || s[i] == 'e') && s[i + 1] == '\0')
      return {precision, s[i]};
  }
  return {0, 0};
}

int decimalplain(char *buf, plainformat spec, double v, double *shown)
{
  return writeplain(buf, spec.precision, spec.type, v, shown);
}

int decimalformat(char *buf, size_t size, const char *format, double v,
                  double *shown)
{
  if (size >= 64) {
    plainformat spec = readplainformat(format);  // "%.8g", "%.14e"
    if (spec.type)
      return writeplain(buf, spec.precision, spec.type, v, shown);
  }
  return writeother(buf, size, format, v, shown);
}
