// Layout details that the end-to-end cases cannot reach: products with
// emptied slots, every branch of printfactorunit, and a conversion's
// answer gathered for one write (with a number too wide for it, and the
// log's copy). Uses the default number format and resets the settings
// before each test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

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

std::string conversion(double have, char *haveunit, double want, char *wantunit,
                       bool reciprocal)
{
  unitproduct h = {}, w = {};
  h.factor = have;
  w.factor = want;
  h.numerator[0] = haveunit;
  if (reciprocal)
    w.denominator[0] = wantunit;
  else
    w.numerator[0] = wantunit;
  testing::internal::CaptureStdout();
  printconversion("have", &h, "want", &w);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Display, ConversionLayouts)
{
  static char m[] = "m", s[] = "s";
  struct row {
    int verbose, oneline;
    bool reciprocal;
    const char *expected;
  } rows[] = {
      {0, 0, false, "4\n0.25\n"},
      {0, 1, false, "4\n"},
      {1, 0, false, "\t* 4\n\t/ 0.25\n"},
      {1, 1, false, "\t* 4\n"},
      {0, 0, true, "reciprocal conversion\n4\n0.25\n"},
      {1, 0, true, "\treciprocal conversion\n\t* 4\n\t/ 0.25\n"},
      {2, 0, false, "\thave = 4 want\n\thave = (1 / 0.25) want\n"},
      {2, 0, true,
       "\treciprocal conversion\n\t1 / have = 4 want\n"
       "\t1 / have = (1 / 0.25) want\n"},
  };
  for (const row &r : rows) {
    settings.verbose = r.verbose;
    settings.oneline = r.oneline;
    EXPECT_EQ(conversion(r.reciprocal ? 0.5 : 2, r.reciprocal ? s : m, 0.5,
                         r.reciprocal ? s : m, r.reciprocal),
              r.expected)
        << r.verbose << r.oneline << r.reciprocal;
  }
  // Zero converts to 0 and has no reciprocal line.
  settings.verbose = 1;
  settings.oneline = 0;
  EXPECT_EQ(conversion(0, m, 1, m, false), "\t* 0\n");
}

TEST_F(Display, AnswersWiderThanTheGatheringAndTheLogsCopy)
{
  // 80 places: each number is wider than the 64 bytes an answer keeps for
  // one, so it goes out on its own, after what was gathered before it.
  static char m[] = "m";
  numformat.digits = 80;
  numformat.formattype = 'f';
  setnumformat();
  char first[200], second[200];
  snprintf(first, sizeof first, "%.80f", 1.0 / 3);
  snprintf(second, sizeof second, "%.80f", 3.0);
  FILE *log = tmpfile();
  ASSERT_NE(log, nullptr);
  startup.logfile = log;
  for (int verbose : {0, 1}) {
    settings.verbose = verbose;
    std::string expected =
        verbose ? std::string("\t* ") + first + "\n\t/ " + second + "\n"
                : std::string(first) + "\n" + second + "\n";
    rewind(log);
    EXPECT_EQ(conversion(1, m, 3, m, false), expected);
    fflush(log);
    long n = ftell(log);
    std::string logged(static_cast<size_t>(n), '\0');
    rewind(log);
    ASSERT_EQ(fread(&logged[0], 1, logged.size(), log), logged.size());
    EXPECT_EQ(logged, expected);  // the log has the same answer
  }
  startup.logfile = nullptr;
  fclose(log);
}

// What a stream holds so far, without flushing it.
std::string filetext(FILE *f)
{
  std::string text;
  int fd = fileno(f);
  char buf[4096];
  ssize_t n;
  off_t at = 0;
  while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

TEST_F(Display, AnswersStoredInTheStreamsBufferKeepItsOrderAndFlushing)
{
  // Answers go into standard output's buffer where it has room; with
  // printf's text between them, under each kind of buffering and with
  // buffers whose edges fall inside answers, the stream must get what
  // writing every piece through it gives, and a line-buffered stream must
  // still pass each line on at its end.
  static char m[] = "m";
  settings.verbose = 1;
  const std::string answer = "\t* 4\n\t/ 0.25\n";
  struct row {
    int mode;
    size_t size;
  } rows[] = {{_IOFBF, 7},    {_IOFBF, 16},   {_IOFBF, 37},
              {_IOFBF, 4096}, {_IOLBF, 4096}, {_IONBF, 0}};
  for (const row &r : rows) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    setvbuf(f, nullptr, r.mode, r.size);
    FILE *saved = stdout;
    stdout = f;
    std::string expected;
    bool passedon = true;
    for (int i = 0; i < 300; i++) {
      unitproduct h = {}, w = {};
      h.factor = 2;
      w.factor = 0.5;
      h.numerator[0] = m;
      w.numerator[0] = m;
      printf("x%d ", i);
      printconversion("have", &h, "want", &w);
      expected += 'x';
      expected += std::to_string(i);
      expected += ' ';
      expected += answer;
      if (r.mode != _IOFBF && filetext(f) != expected)
        passedon = false;
    }
    fflush(f);
    stdout = saved;
    EXPECT_EQ(filetext(f), expected) << r.mode << " " << r.size;
    EXPECT_TRUE(passedon) << r.mode;
    fclose(f);
  }
}

}  // namespace
