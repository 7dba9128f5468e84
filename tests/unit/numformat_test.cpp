// Number format: building, validating user formats (every message), and the
// shown-as-1 / shown-as-integer questions. Resets numformat before each test.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/state.h"
#include "output/numformat.h"
#include "support/support.h"

namespace {

// The format under test lives in the global numformat, which parsenumformat and setnumformat work
// on directly, so it is reset on both sides of each test and no format leaks into another suite.
class NumFormat : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The expected messages begin with this name. It is a string literal, so it must be neither
    // written to nor freed.
    startup.progname = const_cast<char *>("gorva");
    resetnumformat();
  }
  void TearDown() override { resetnumformat(); }

  // Stores text as the user's format and validates it; returns the result
  // and the messages in *err.
  int parse(const char *text, std::string *err)
  {
    // numformat owns its format text on the heap, so the old text is freed and a fresh copy
    // stored, never the literal itself.
    free(numformat.format);
    numformat.format = dupstr(text, nullptr);
    testing::internal::CaptureStderr();
    int r = parsenumformat();
    *err = testing::internal::GetCapturedStderr();
    return r;
  }
};

TEST_F(NumFormat, DefaultsBuildTheUsualFormats)
{
  setnumformat();
  EXPECT_STREQ(numformat.format, "%.8g");
  // Only the components change here. The text stays "%.8g" until setnumformat builds it again from
  // them.
  numformat.formattype = 'e';
  numformat.digits = 7;
  setnumformat();
  EXPECT_STREQ(numformat.format, "%.7e");
}

TEST_F(NumFormat, AcceptedFormatsSetTheComponents)
{
  // For g a precision of 0 counts as 1, so "%.g" and "%.0g" both give 1 digit, while "%.f" gives 0
  // and "%10f" gets the usual 6. In "% 08.2E" the 0 is a flag and 8 the width. No reset comes
  // between rows, so each parse must replace what the last one set: the width 12 must be gone by
  // "%#.3G".
  struct row {
    const char *text, *flags;
    int width, digits;
    char type;
  } rows[] = {
      {"%.g", "", 0, 1, 'g'},         {"%.0g", "", 0, 1, 'g'},
      {"%.f", "", 0, 0, 'f'},         {"%10f", "", 10, 6, 'f'},
      {"%-+12.4e", "-+", 12, 4, 'e'}, {"%#.3G", "#", 0, 3, 'G'},
      {"% 08.2E", " 0", 8, 2, 'E'},   {"%.3F", "", 0, 3, 'F'},
      {"%.4a", "", 0, 4, 'a'},
  };
  for (const row &r : rows) {
    std::string err;
    EXPECT_EQ(parse(r.text, &err), 0) << r.text << ": " << err;
    EXPECT_EQ(err, "") << r.text;
    EXPECT_STREQ(numformat.formatflags, r.flags) << r.text;
    EXPECT_EQ(numformat.formatwidth, r.width) << r.text;
    EXPECT_EQ(numformat.digits, r.digits) << r.text;
    EXPECT_EQ(numformat.formattype, r.type) << r.text;
    EXPECT_STREQ(numformat.format, r.text) << "kept as typed";
  }
}

TEST_F(NumFormat, RebuildingAnAcceptedFormatGivesTheSameText)
{
  std::string err;
  ASSERT_EQ(parse("%-+12.4e", &err), 0);
  // Builds the text from the flags, width, digits and type alone, so a component the parse had
  // lost would show up as a different text.
  setnumformat();
  EXPECT_STREQ(numformat.format, "%-+12.4e");
}

TEST_F(NumFormat, ProbesFindWhatGlibcPrints)
{
  std::string err;
  parse("%g", &err);
  // The order of the letters counts as well, because the message for a bad type prints this list
  // as it stands.
  EXPECT_STREQ(numformat.validtypes, "gGeEfFaA");
  // The tests run in the C locale, where %' prints no separators.
  EXPECT_EQ(numformat.groupingflag, '\'');
}

TEST_F(NumFormat, RejectedFormatsReportEveryFaultAndKeepTheComponents)
{
  const std::string tail1 = "gorva: invalid number format specification (";
  const std::string tail2 =
      "gorva: valid specification is %[flags][width][.precision]type\n";
  // Messages specific to the fault come first, then two closing lines that every rejection ends
  // with. "%%g" gives two of the former, so checking goes on after the first fault. The last row
  // has a width beyond the range of int.
  struct row {
    const char *text, *messages;
  } rows[] = {
      {"8g", "gorva: number format specification must start with '%'\n"},
      {"%%g",
       "gorva: only one '%' allowed in number format specification\n"
       "gorva: invalid character (%) in width, precision, or type\n"},
      {"%5%g",
       "gorva: only one '%' allowed in number format specification\n"
       "gorva: invalid character (%) in width, precision, or type\n"},
      {"%5.3.2f",
       "gorva: only one '.' allowed in number format specification\n"},
      {"%'.2f", "gorva: digit-grouping flag (') not supported\n"},
      {"%lf", "gorva: type length modifier (l) not supported\n"},
      {"%llf", "gorva: type length modifier (ll) not supported\n"},
      {"%hhf", "gorva: type length modifier (hh) not supported\n"},
      {"%Lg", "gorva: type length modifier (L) not supported\n"},
      {"%.3fL", "gorva: type length modifier (L) not supported\n"},
      {"%*g", "gorva: invalid character (*) in width, precision, or type\n"},
      {"%5d", "gorva: invalid format type (d)--valid types are [gGeEfFaA]\n"},
      {"%s", "gorva: invalid format type (s)--valid types are [gGeEfFaA]\n"},
      {"%.3fx", "gorva: invalid character(s) (x) after format type\n"},
      {"%.3", "gorva: missing format type\n"},
      {"%", "gorva: missing format type\n"},
      {"%99999999999.2f",
       "gorva: width or precision too large in number format "
       "specification\n"},
  };
  for (const row &r : rows) {
    // The components must still have their defaults after the rejection, so every row starts from
    // them. The 5 in "%5d", for example, must not stay behind as the width.
    resetnumformat();
    std::string err;
    EXPECT_EQ(parse(r.text, &err), -1) << r.text;
    EXPECT_EQ(err, r.messages + tail1 + r.text + ")\n" + tail2) << r.text;
    EXPECT_STREQ(numformat.formatflags, "") << r.text;
    EXPECT_EQ(numformat.formatwidth, 0) << r.text;
    EXPECT_EQ(numformat.digits, 8) << r.text;
    EXPECT_EQ(numformat.formattype, 'g') << r.text;
  }
}

TEST_F(NumFormat, ShownEqualsAndNotInteger)
{
  setnumformat();
  // Both answers follow the printed text. With 8 digits 0.999999999 prints as 1, so it equals 1
  // and is an integer. Anything but digits makes notinteger 1: the sign of -1, the point of 1.5,
  // the exponent of 1e-300, the letters of inf and nan.
  struct row {
    double expected, value;
    int equal, notinteger;
  } rows[] = {
      {1, 0.999999999, 1, 0},
      {1, 1.5, 0, 1},
      {1, 3, 0, 0},
      // -0 prints as 0, a plain digit string.
      {1, -1, 0, 1},
      {0, -0.0, 1, 0},
      {1, INFINITY, 0, 1},
      {1, NAN, 0, 1},
      {0, 1e-300, 0, 1},
      {3, 3.0000000001, 1, 0},
  };
  for (const row &r : rows) {
    // A value the function does not give, so a call that leaves it unset fails the comparison.
    int notinteger = -7;
    EXPECT_EQ(shownequals(r.expected, r.value, &notinteger), r.equal)
        << r.value;
    EXPECT_EQ(notinteger, r.notinteger) << r.value;
  }
  // Callers that do not need the integer answer may pass a null pointer.
  EXPECT_EQ(shownequals(1, 1.000000001, nullptr), 1);
}

TEST_F(NumFormat, RoundToDisplayedFollowsTheFormat)
{
  std::string err;
  ASSERT_EQ(parse("%.2f", &err), 0);
  int notinteger = 0;
  EXPECT_DOUBLE_EQ(round_to_displayed(2.346, &notinteger), 2.35);
  EXPECT_EQ(notinteger, 1);
  ASSERT_EQ(parse("%.0f", &err), 0);
  // 1e20 prints as 21 digits, more than a 64-bit integer can hold, and must still count as an
  // integer.
  EXPECT_DOUBLE_EQ(round_to_displayed(1e20, &notinteger), 1e20);
  EXPECT_EQ(notinteger, 0);
  // A wide field: the whole text must fit however long it is.
  ASSERT_EQ(parse("%300.250f", &err), 0);
  // 0.125 is a power of two with three decimals, so printing 250 of them loses nothing and the
  // value must come back exactly.
  EXPECT_DOUBLE_EQ(round_to_displayed(0.125, &notinteger), 0.125);
  EXPECT_EQ(notinteger, 1);
}

TEST_F(NumFormat, RoundToDisplayedReadsBackThePrintedText)
{
  // round_to_displayed finds the shown value without reading the text
  // where it can; it must be what strtod reads from formatnumber's text,
  // bit for bit (the sign of a negative that prints as zero included).
  std::mt19937_64 random(3);
  for (const char *f :
       {"%.8g", "%.15g", "%.1g", "%.3e", "%.14e", "%.2f", "%-9.2f", "%.0f"}) {
    std::string err;
    ASSERT_EQ(parse(f, &err), 0) << f;
    for (int i = 0; i < 5000; i++) {
      uint64_t r = random();
      // The top 53 bits make a fraction in [0, 1), which is scaled by a power of two from -70 to
      // 49. Magnitudes stay below 2^49, so even "%.2f" fits the 64 bytes of text.
      double v = std::ldexp(static_cast<double>(r >> 11) * 0x1p-53,
                            static_cast<int>(r % 120) - 70);
      if (r & 1)
        v = -v;
      char text[64];
      ASSERT_GT(formatnumber(text, sizeof text, v), 0);
      int notinteger = -1;
      double shown = round_to_displayed(v, &notinteger);
      // Bits are compared because == takes 0 and -0 as equal. With "%.2f", -0.001 prints as
      // "-0.00", which strtod reads as -0.
      EXPECT_EQ(std::bit_cast<uint64_t>(shown),
                std::bit_cast<uint64_t>(strtod(text, nullptr)))
          << f << " of " << std::hexfloat << v << ": " << text;
      // strspn stops at the first character that is no digit, which is the terminator only if the
      // text is all digits. A sign, point, exponent or padding blank therefore counts as not an
      // integer.
      EXPECT_EQ(notinteger, text[strspn(text, "0123456789")] != '\0')
          << f << ": " << text;
    }
  }
}

TEST_F(NumFormat, PlainFormatsAreReadAsDecimalformatReadsThem)
{
  // A plain format is "%.", one or two digits and a lower-case g or e, with nothing before or
  // after. The precision is kept as written, so "%.0g" gives 0 here where parsenumformat sets
  // digits to 1.
  struct row {
    const char *format;
    int precision;
    char type;  // 0: not plain
  } rows[] = {{"%.8g", 8, 'g'},   {"%.14e", 14, 'e'}, {"%.0g", 0, 'g'},
              {"%.17g", 17, 'g'}, {"%.99e", 99, 'e'}, {"%.123g", 0, 0},
              {"%.8G", 0, 0},     {"%.8E", 0, 0},     {"%8g", 0, 0},
              {"%.g", 0, 0},      {"%+.8g", 0, 0},    {"%.8gm", 0, 0},
              {"%.8f", 0, 0},     {"x%.8g", 0, 0}};
  for (const row &r : rows) {
    plainformat p = readplainformat(r.format);
    EXPECT_EQ(p.type, r.type) << r.format;
    if (r.type) {
      EXPECT_EQ(p.precision, r.precision) << r.format;
    }
  }
}

TEST_F(NumFormat, FormatNumberAsWritesWhatFormatNumberWrites)
{
  // The answer's way of writing its numbers, with the format read once,
  // against formatnumber, text and length, in plain formats and others,
  // on values of every kind: zero of both signs, infinities, nan,
  // subnormals, ties, and magnitudes inside and outside decimalformat's
  // reach.
  std::mt19937_64 random(5);
  // Some values sit on rounding edges: 2.5 is an exact tie for "%.0e", 0.125 one for "%.2f", and
  // 9.999995 carries into a new power of ten with "%.3e".
  std::vector<double> values = {
      0.0,    -0.0,    INFINITY, -INFINITY, NAN,      0.5,      -0.5, 0.125,
      1e-320, -4e-310, 1e300,    -1e-300,   99999995, 9.999995, 2.5,  1};
  for (int i = 0; i < 3000; i++) {
    uint64_t r = random();
    // Every third value takes the random bits as a double, which reaches all exponents and also
    // nan. The others are scaled to between 2^-100 and 2^99, where ordinary magnitudes lie.
    double v = i % 3 ? std::ldexp(static_cast<double>(r >> 11) * 0x1p-53,
                                  static_cast<int>(r % 200) - 100)
                     : std::bit_cast<double>(r);
    values.push_back(r & 1 ? -v : v);
  }
  for (const char *f :
       {"%.8g", "%.15g", "%.0g", "%.1g", "%.17g", "%.3e", "%.14e", "%.0e",
        "%.2f", "%-9.2f", "%#.3g", "%+.8g", "%12.5e", "%.25g"}) {
    std::string err;
    ASSERT_EQ(parse(f, &err), 0) << f << err;
    // Read again for each format, because it describes the format numformat holds at that moment.
    plainformat spec = readnumformat();
    for (double v : values) {
      char a[64], b[64];
      int na = formatnumberas(a, spec, v);
      int nb = formatnumber(b, sizeof b, v);
      // Stops at the first mismatch, since one wrong rounding rule could otherwise fail thousands
      // of the 14 times 3016 comparisons. The value is printed in hex to identify the exact
      // double.
      ASSERT_EQ(na, nb) << f << " " << std::hexfloat << v;
      ASSERT_STREQ(a, b) << f << " " << std::hexfloat << v;
    }
  }
}

}  // namespace
