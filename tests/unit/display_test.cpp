// Layout details that the end-to-end cases cannot reach: products with
// emptied slots, and every branch of printfactorunit. Uses the default
// number format and resets the settings before each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "algebra/unitproduct.h"
#include "driver/state.h"
#include "output/display.h"
#include "output/numformat.h"

namespace {

class Display : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetsettings();
    resetnumformat();
    setnumformat();
  }
  void TearDown() override { resetnumformat(); }
};

std::string factorunit(double value, const char *unit, int printnumber)
{
  testing::internal::CaptureStdout();
  printfactorunit(value, unit, printnumber);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Display, RunsArePowersAndEmptiedSlotsEndARun)
{
  char m[] = "m", s[] = "s", kg[] = "kg";
  unitproduct u = {};
  u.factor = 2.5;
  char *num[] = {m, m, nullname, m, kg, kg, kg, nullptr};
  char *den[] = {nullname, s, s, nullptr};
  std::copy(std::begin(num), std::end(num), u.numerator);
  std::copy(std::begin(den), std::end(den), u.denominator);
  char *text = buildunitstr(&u);
  EXPECT_STREQ(text, "2.5 m^2 m kg^3 / s^2");
  testing::internal::CaptureStdout();
  printproduct(&u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  free(text);
}

TEST_F(Display, ProductsWithoutNamesOrWithEmptiedDenominators)
{
  char s[] = "s";
  unitproduct u = {};
  u.factor = 3;
  char *text = buildunitstr(&u);
  EXPECT_STREQ(text, "3");
  free(text);
  u.denominator[0] = nullname;  // an emptied denominator writes no " /"
  text = buildunitstr(&u);
  EXPECT_STREQ(text, "3");
  free(text);
  u.denominator[1] = s;
  text = buildunitstr(&u);
  EXPECT_STREQ(text, "3 / s");
  free(text);
}

TEST_F(Display, FactorUnitBranches)
{
  struct row {
    double value;
    const char *unit;
    int printnumber, showfactor;
    const char *expected;
  } rows[] = {
      {2, "inch", 1, 0, "2 inch"},
      {1, "inch", 1, 0, "1 inch"},
      {1, "12 inch", 1, 0, "12 inch"},
      {3, "12 inch", 1, 0, "3 * 12 inch"},
      {0.5, ".5 inch", 1, 0, "0.5 * .5 inch"},
      {2, "ft + inch", 1, 0, "2 (ft + inch)"},
      {2, "m - cm", 0, 0, " (m - cm)"},
      {3, "1|4 inch", 1, 0, "3|4 inch"},
      {1, "1|4 inch", 1, 0, "1|4 inch"},
      {2.5, "1|4 inch", 1, 0, "2.5 * 1|4 inch"},
      {-3, "1|4 inch", 1, 0, "-3 * 1|4 inch"},
      {3, "1|4 inch", 1, 1, "3 * 1|4 inch"},
      {1, "1|4 inch", 1, 1, "1|4 inch"},
      {3, "1|", 1, 0, "3|"},  // no number after the bar reads as integral
      // The text after the bar is not an integer: no fraction is formed.
      {3, "1|4.5 inch", 1, 0, "3 * 1|4.5 inch"},
      // Without the number the 1| rules do not apply.
      {3, "1|4 inch", 0, 0, " * 1|4 inch"},
      {3, "inch", 0, 0, " inch"},
  };
  for (const row &r : rows) {
    settings.showfactor = r.showfactor;
    EXPECT_EQ(factorunit(r.value, r.unit, r.printnumber), r.expected)
        << r.value << " " << r.unit << " " << r.printnumber << r.showfactor;
  }
}

}  // namespace
