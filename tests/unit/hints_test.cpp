// The ranking of suggestions for an unknown name, and the text of each hint,
// on the small database tests/fixtures/hints/hints.gorva. The hints are
// printed here whatever standard output is: deciding whether to print them
// at all (hintsallowed) is the caller's part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/parse.h"
#include "output/hints.h"
#include "output/suggest.h"
#include "testsupport.h"

namespace {

struct hintsfixture {
  static constexpr const char *fixture = GORVA_FIXTURES "/hints/hints.gorva";
};
using Hints = testsupport::fixturesuite<hintsfixture>;

using names = std::vector<std::string>;

TEST_F(Hints, SuggestionsAreRankedByEditsCaseKindLength)
{
  struct row {
    const char *name;
    int max;
    names expected;
  };
  const row rows[] = {
      {"celsius", 5, {"Celsius"}},    // case only, a function
      {"Celsiuss", 5, {"Celsius"}},   // one edit
      {"Celsiuses", 5, {"Celsius"}},  // a plural, which functions do not take
      {"KG", 5, {"kg"}},              // short: case only
      {"kq", 5, {}},                  // short: no edits
      {"xqzvw", 5, {}},               // nothing near
      // Case only first, then one edit, the shorter name first.
      {"mile", 5, {"Mile", "mil", "mole"}},
      // A form is left out when the name it builds on is suggested and
      // is as near: meters and kmeter here, mMile (milli Mile) above.
      {"meterz", 5, {"meter"}},
      {"lmeter", 5, {"meter"}},
      {"metrs", 5, {"meters"}},
      // Only plurals English writes, though lookupunit strips endings one
      // after another (metersss is meters to it).
      {"meterss", 5, {"meters"}},
      {"kmeterss", 5, {"kmeters"}},
      // A defined name before prefixed ones, even a longer one; then the
      // shorter first, then byte order.
      {"flz", 5, {"floz", "fl", "fHz", "flb", "foz"}},
      {"flz", 2, {"floz", "fl"}},
      {"kilometr", 5, {"kilometer"}},  // one edit of a prefixed name
      // Case slips behind a prefix, then one edit with case changed.
      {"MHZ", 5, {"MHz", "mHz", "Hz"}},
      {"ftinn", 5, {"ftin"}},  // a unit list
  };
  for (const row &r : rows)
    EXPECT_EQ(suggestnames(r.name, r.max), r.expected) << r.name;
}

// The hints printed after the input text failed to parse or reduce.
std::string inputhints(const char *text)
{
  unitproduct u;
  int st = parseexpr(&u, text, nullptr, nullptr);
  if (st == status_ok)
    st = normalizeunit(&u);
  releasenames(&u);
  EXPECT_NE(st, status_ok) << text;
  testing::internal::CaptureStdout();
  printinputhints(text, st);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Hints, InputHints)
{
  const std::pair<const char *, const char *> rows[] = {
      {"3 meterz", "Did you mean: meter?\n"},
      {"mile/s", "Did you mean: Mile, mil, mole?\n"},
      {"2 xqzvw", ""},
      // The unknown name is in a definition, not in what was typed.
      {"broken", ""},
      {"lb-ft", "'-' subtracts here; for a product write lb ft\n"},
      {"3 N-kg", "'-' subtracts here; for a product write N kg\n"},
      {"lb - ft", ""},  // a difference spelled out
      {"20 Celsius", "Celsius is a scale: write Celsius(20)\n"},
      {"Celsius 20", "Celsius is a scale: write Celsius(20)\n"},
      {"20.5 °C", "°C is a scale: write °C(20.5)\n"},
      {"-40 °C", "°C is a scale: write °C(-40)\n"},
      {"2 K - 40 °C", "°C is a scale: write °C(40)\n"},
      {"Celsius + 3 K", "Celsius is a scale: write Celsius(x)\n"},
  };
  for (const auto &[text, expected] : rows)
    EXPECT_EQ(inputhints(text), expected) << text;
}

TEST_F(Hints, DashIsNoSlipWhenItMultiplies)
{
  settings.minus = 0;
  unitproduct u;
  EXPECT_EQ(parseexpr(&u, "lb-ft", nullptr, nullptr), status_ok);
  releasenames(&u);
  testing::internal::CaptureStdout();
  printinputhints("lb-ft", status_bad_sum);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The hints printed after converting have into want.
std::string conversionhints(const char *have, const char *want)
{
  unitproduct h, w;
  EXPECT_EQ(parseexpr(&h, have, nullptr, nullptr), status_ok) << have;
  EXPECT_EQ(normalizeunit(&h), status_ok) << have;
  EXPECT_EQ(parseexpr(&w, want, nullptr, nullptr), status_ok) << want;
  EXPECT_EQ(normalizeunit(&w), status_ok) << want;
  testing::internal::CaptureStdout();
  printconversionhints(have, &h, want, &w);
  releasenames(&h);
  releasenames(&w);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Hints, ConversionHints)
{
  struct row {
    const char *have, *want;
    int strict;
    const char *expected;
  };
  const row rows[] = {
      {"fl oz", "cup", 0, "fl oz  is read as  femto liter * ounce\n"},
      {"2 kilometers/s", "kg", 0,
       "2 kilometers/s  is read as  2 kilo meter / s\n"},
      {"kg", "fl2", 0, "fl2  is read as  (femto liter)^2\n"},
      {"ft", "kg", 0, ""},          // nothing was split
      {"ft", "kilometers", 0, ""},  // they conform
      {"Hz", "s", 1,
       "the two sides are reciprocal: strict mode refuses a reciprocal "
       "conversion\n"},
      {"Hz", "s", 0, ""},
      {"1/2 cup", "tbsp", 0, "1/2 cup is read as 1/(2 cup); write 1|2 cup\n"},
      {"tbsp", "1/2 cup", 0, "1/2 cup is read as 1/(2 cup); write 1|2 cup\n"},
      {"1/2 cup", "tbsp", 1,
       "the two sides are reciprocal: strict mode refuses a reciprocal "
       "conversion\n"
       "1/2 cup is read as 1/(2 cup); write 1|2 cup\n"},
  };
  for (const row &r : rows) {
    settings.strict = r.strict;
    EXPECT_EQ(conversionhints(r.have, r.want), r.expected)
        << r.have << " -> " << r.want;
  }
}

}  // namespace
