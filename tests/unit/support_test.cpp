// Tests of the support helpers that the other subsystems' tests do not
// reach on their own: the short way of reading plain decimals must give
// strtod's value and end exactly, or decline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "support/support.h"

namespace {

TEST(PlainDecimal, TakesPlainTextsAndDeclinesTheRest)
{
  const struct {
    const char *text;
    bool taken;
    size_t length;  // bytes read when taken
  } cases[] = {
      {"0", true, 1},
      {"12.", true, 3},
      {".5", true, 2},
      {"000123.4500 m", true, 11},
      {"3.14159265358979", true, 16},           // 15 significant digits
      {"0.0000000000000000000001", true, 24},   // 22 places
      {"1234567890123456", false, 0},           // 16 significant digits
      {"0.00000000000000000000001", false, 0},  // 23 places
      {"1e5", true, 3},
      {"2.5E-3", true, 6},
      {"6.02214076e+23", true, 14},  // 602214076 times 10^15
      {"6.02214076e+31", false, 0},  // times 10^23: past the exact powers
      {"6.02214076e+14 J", true, 14},
      {"1e23", false, 0},
      {"1e-22", true, 5},
      {"1e-23", false, 0},
      {"1e99999", false, 0},
      {"3em", true, 1},  // no exponent: "em" follows the number
      {"3e+m", true, 1},
      {"3e-", true, 1},
      {"0x10", false, 0},
      {"1p3", false, 0},
      {".", false, 0},
      {"", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"inf", false, 0},
      {"1.2.3", true, 3},
  };
  for (const auto &c : cases) {
    double value = -1;
    const char *end = nullptr;
    bool taken = plaindecimal(c.text, &value, &end);
    EXPECT_EQ(taken, c.taken) << c.text;
    if (!taken) {
      EXPECT_EQ(end, nullptr) << c.text;
      continue;
    }
    char *strtodend;
    double expected = strtod(c.text, &strtodend);
    EXPECT_EQ(value, expected) << c.text;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.length) << c.text;
    EXPECT_EQ(end, strtodend) << c.text;
  }
}

TEST(PlainDecimal, AgreesWithStrtodBitForBit)
{
  std::mt19937_64 random(20261221);
  int taken = 0;
  for (int round = 0; round < 200000; round++) {
    // Up to 18 digits with the point anywhere (or nowhere), some leading
    // zeros: texts on both sides of the 15-digit and 22-place limits.
    std::string text;
    int digits = 1 + static_cast<int>(random() % 18);
    int point = static_cast<int>(random() % (digits + 2)) - 1;
    int zeros = random() % 4 == 0 ? static_cast<int>(random() % 20) : 0;
    for (int i = 0; i < zeros; i++)
      text += '0';
    for (int i = 0; i < digits; i++) {
      if (i == point)
        text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 3 == 0) {
      // An exponent, mostly one that keeps the value on the exact path.
      text += random() % 2 ? 'e' : 'E';
      int sign = static_cast<int>(random() % 3);
      if (sign)
        text += sign == 1 ? '+' : '-';
      text += std::to_string(random() % 40);
    }
    text += random() % 2 ? " x" : "";
    double value;
    const char *end;
    if (!plaindecimal(text.c_str(), &value, &end))
      continue;
    taken++;
    char *strtodend;
    double expected = strtod(text.c_str(), &strtodend);
    ASSERT_EQ(memcmp(&value, &expected, sizeof value), 0) << text;
    ASSERT_EQ(end, strtodend) << text;
  }
  EXPECT_GT(taken, 100000);  // the comparison ran on most texts
}

}  // namespace
