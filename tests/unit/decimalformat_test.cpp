// decimalformat against the C library: wherever it writes a text, the text
// is snprintf's for the same format, byte for byte, and the value it reports
// is strtod's of that text, bit for bit. Values are drawn where printing is
// hard: random bit patterns, short decimals, powers of ten and their
// neighbours, values beside and on rounding ties, subnormals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/decimalformat.h"

namespace {

std::vector<std::string> testformats()
{
  std::vector<std::string> f;
  for (int p = 1; p <= 17; p++)
    f.push_back("%." + std::to_string(p) + "g");
  for (int p = 0; p <= 16; p++)
    f.push_back("%." + std::to_string(p) + "e");
  for (const char *s :
       {"%.0f",  "%.2f",     "%.5f",    "%.10f",   "%.19f", "%f",
        "%g",    "%e",       "%.g",     "%G",      "%.9E",  "%.3F",
        "%+.8g", "% .8g",    "%-12.5g", "%012.4e", "%#.3e", "%#.0e",
        "%#.0f", "%-+15.3f", "% 08.2E", "%20.10g", "%08.3f"})
    f.push_back(s);
  return f;
}

double fromtext(const char *s) { return strtod(s, nullptr); }

// One value of the kind picked by kind, from the random word r.
double testvalue(int kind, uint64_t r)
{
  char text[64];
  double v;
  switch (kind) {
  case 0:  // any bit pattern (most fall outside what is handled)
    v = std::bit_cast<double>(r);
    break;
  case 1: {  // a decimal of one to nine digits
    int digits = 1 + static_cast<int>(r % 9);
    uint64_t m = (r >> 8) % static_cast<uint64_t>(std::pow(10, digits));
    snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(m),
             static_cast<int>((r >> 40) % 60) - 30);
    v = fromtext(text);
    break;
  }
  case 2: {  // a power of ten, or one of its four nearest neighbours
    snprintf(text, sizeof text, "1e%d", static_cast<int>(r % 70) - 30);
    v = fromtext(text);
    int step = static_cast<int>((r >> 8) % 5) - 2;
    for (int i = 0; i < std::abs(step); i++)
      v = std::nextafter(v, step > 0 ? INFINITY : 0);
    break;
  }
  case 3: {  // a decimal ending in 5, or a neighbour: beside a tie
    uint64_t m = (r >> 8) % 1000000000000000;
    m /= static_cast<uint64_t>(std::pow(10, static_cast<int>(r % 15)));
    snprintf(text, sizeof text, "%llu5e%d", static_cast<unsigned long long>(m),
             static_cast<int>((r >> 40) % 50) - 25);
    v = fromtext(text);
    int step = static_cast<int>((r >> 50) % 3) - 1;
    if (step)
      v = std::nextafter(v, step > 0 ? INFINITY : 0);
    break;
  }
  case 4:  // a binary fraction: every one is an exact decimal, often a tie
    v = std::ldexp(static_cast<double>((r >> 11) >> (r % 50)),
                   static_cast<int>((r >> 3) % 120) - 80);
    break;
  case 5:  // a subnormal
    v = std::bit_cast<double>(r >> 12);
    break;
  default:  // a quotient of small integers, as conversions give
    v = static_cast<double>(r % 100000) /
        static_cast<double>(1 + (r >> 20) % 1000);
    break;
  }
  return (r >> 63) ? -v : v;
}

TEST(DecimalFormat, WritesWhatSnprintfWrites)
{
  std::vector<std::string> formats = testformats();
  std::mt19937_64 random(19);
  long compared = 0;
  for (int i = 0; i < 8000; i++) {
    uint64_t r = random();
    double v = testvalue(i % 7, r);
    for (const std::string &f : formats) {
      char got[128], want[128];
      double shown = 0;
      int n = decimalformat(got, sizeof got, f.c_str(), v, &shown);
      if (n < 0)
        continue;
      int m = snprintf(want, sizeof want, f.c_str(), v);
      ASSERT_EQ(n, m) << f << " of " << std::hexfloat << v;
      ASSERT_STREQ(got, want) << f << " of " << std::hexfloat << v;
      if (!std::isnan(shown)) {
        ASSERT_EQ(std::bit_cast<uint64_t>(shown),
                  std::bit_cast<uint64_t>(fromtext(want)))
            << f << " of " << std::hexfloat << v;
      }
      compared++;
    }
  }
  // The comparison means something only if most pairs were written.
  EXPECT_GT(compared, 8000L * static_cast<long>(formats.size()) / 2);
}

// Whether |v| lies exactly halfway between two numbers of n significant
// digits: its exact expansion (which %.800e writes whole) is a 5 and zeros
// past the nth digit.
bool istie(double v, int n)
{
  static char text[900];
  snprintf(text, sizeof text, "%.800e", std::fabs(v));
  const char *p = text + 1 + n;  // past the first n digits and the point
  if (*p != '5')
    return false;
  while (*++p == '0')
    ;
  return *p == 'e';
}

TEST(DecimalFormat, HandlesTheUsualRangeAtEverySetting)
{
  // Every value from 1e-15 to 1e20 is written at the usual digits settings,
  // in the default and the exponential format, unless it lies exactly on a
  // tie (which values with few bits below the last digit often do).
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> exponent(-15, 20);
  char text[64];
  int ties = 0;
  for (int i = 0; i < 20000; i++) {
    double v = std::pow(10, exponent(random));
    struct {
      const char *format;
      int digits;
    } formats[] = {
        {"%.8g", 8}, {"%.15g", 15}, {"%.1g", 1}, {"%.14e", 15}, {"%.7e", 8}};
    for (const auto &f : formats) {
      if (decimalformat(text, sizeof text, f.format, v, nullptr) >= 0)
        continue;
      ASSERT_TRUE(istie(v, f.digits))
          << f.format << " of " << std::hexfloat << v;
      ties++;
    }
  }
  EXPECT_LT(ties, 2000);
}

TEST(DecimalFormat, DeclinesWhatItCannotWriteExactly)
{
  struct row {
    const char *format;
    double value;
  } rows[] = {
      {"%.2g", 0.125},     // exactly halfway between 0.12 and 0.13
      {"%.0f", 2.5},       // halfway; the C library rounds it
      {"%.1e", 1.25},      // halfway
      {"%.8g", 5e-324},    // subnormal
      {"%.8g", 0.0},       // zero
      {"%.8g", INFINITY},  // not finite
      {"%.8g", NAN},      {"%.8g", 1e300},  // past the 128-bit arithmetic
      {"%.8g", 1e-300},                     // past the 128-bit arithmetic
      {"%.18g", 1.5},   // more digits than a 64-bit integer rounds here
      {"%.20f", 0.5},   // more decimals than are written here
      {"%#.6g", 1.5},   // glibc's own layout of %#g
      {"%'.2f", 1.5},   // grouping
      {"%.3a", 1.5},    // another type
      {"%5.2lf", 1.5},  // a length modifier
      {"x%.2f", 1.5},   // text around the conversion
      {"%.2f%%", 1.5},    {"%101.2f", 1.5},  // wider than written here
  };
  for (const row &r : rows) {
    char text[64] = "untouched";
    EXPECT_EQ(decimalformat(text, sizeof text, r.format, r.value, nullptr), -1)
        << r.format << " of " << r.value;
    EXPECT_STREQ(text, "untouched") << r.format;
  }
}

TEST(DecimalFormat, DeclinesATextThatDoesNotFit)
{
  char text[64];
  memset(text, 'x', sizeof text);
  EXPECT_EQ(decimalformat(text, 8, "%.8g", 3.14159265, nullptr), -1);
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(decimalformat(text, 10, "%.8g", 3.14159265, nullptr), 9);
  EXPECT_STREQ(text, "3.1415927");
  EXPECT_EQ(decimalformat(text, 10, "%12.3f", 2.0, nullptr), -1);
}

}  // namespace
