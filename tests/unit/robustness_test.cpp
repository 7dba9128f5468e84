// Regression tests of the faults that fuzzing and hostile input found:
// results that are not finite numbers, every built-in function at the edges
// of its domain, number formats that would print megabytes per number, and
// a definitions file that includes itself many times. Builds its inputs at
// run time in a temporary folder; resets the tables and settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "algebra/reduce.h"
#include "algebra/unitproduct.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/state.h"
#include "expr/parse.h"
#include "output/numformat.h"
#include "support/status.h"

namespace {

class RobustnessTest : public ::testing::Test {
 protected:
  std::filesystem::path folder;

  void SetUp() override
  {
    resettables();
    resetfilenames();
    resetreduce();
    resetsettings();
    char tmpl[] = "/tmp/gorva-robust-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder = tmpl;
  }

  void TearDown() override
  {
    resettables();
    resetfilenames();
    resetreduce();
    resetnumformat();
    setnumformat();
    std::filesystem::remove_all(folder);
  }

  std::string write(const std::string &name, const std::string &text)
  {
    std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Reads path with its diagnostics captured; returns the status.
  int read(const std::string &path, std::string *errors)
  {
    char *buf = nullptr;
    size_t len = 0;
    FILE *err = open_memstream(&buf, &len);
    int st = readunits(path.c_str(), err, nullptr, nullptr, nullptr, 0);
    fclose(err);
    *errors = std::string(buf, len);
    free(buf);
    return st;
  }

  // Parses and, when that succeeds, reduces text; the pool must be empty
  // afterwards. *factor receives the factor of a successful result.
  int evaluate(const std::string &text, double *factor)
  {
    unitproduct u;
    resetunit(&u);
    int st = parseexpr(&u, text.c_str(), nullptr, nullptr);
    if (st == status_ok)
      st = normalizeunit(&u);
    *factor = u.factor;
    releasenames(&u);
    EXPECT_EQ(poolcount, 0) << text;
    return st;
  }
};

// Arithmetic on doubles sets no error number, so these reached the output
// as "inf" and "-nan" with status 0 before the parse checked its result.
TEST_F(RobustnessTest, ResultsThatAreNotFiniteNumbersFail)
{
  struct {
    const char *text;
    int status;
  } cases[] = {
      {"1e308*1e308", status_overflow},
      {"-1e308 * 1e308", status_overflow},
      {"1/0", status_overflow},
      {"1|0", status_overflow},
      {"per(0)", status_overflow},
      {"0/0", status_bad_argument},
      {"1e308 * 10 - 1e308 * 10", status_overflow},
      {"1e300 * 1e300 / 1e300", status_overflow},
  };
  for (const auto &c : cases) {
    double factor;
    EXPECT_EQ(evaluate(c.text, &factor), c.status) << c.text;
  }
  double factor;
  EXPECT_EQ(evaluate("1e308 * 1.5 / 2", &factor), status_ok);
  EXPECT_DOUBLE_EQ(factor, 0.75e308);
}

// Each definition is finite on its own; only the product of the reduction
// overflows, and that must fail too.
TEST_F(RobustnessTest, ReductionThatOverflowsFails)
{
  std::string errors;
  ASSERT_EQ(read(write("huge.gorva", "m !\nhuge 1e300 m\n"), &errors),
            status_ok);
  double factor;
  EXPECT_EQ(evaluate("huge huge", &factor), status_overflow);
  EXPECT_EQ(evaluate("huge / huge", &factor), status_ok);
  EXPECT_DOUBLE_EQ(factor, 1);
}

// Every built-in function at and around the edges of its domain: either a
// failure status or a finite result, never inf or nan, and never a record
// left in the pool.
TEST_F(RobustnessTest,
       BuiltinFunctionsAtTheirDomainEdgesGiveFiniteResultsOrFail)
{
  const char *functions[] = {
      "sin",     "cos",       "tan",   "ln",       "log",  "exp",   "acos",
      "atan",    "asin",      "sinh",  "cosh",     "tanh", "asinh", "acosh",
      "atanh",   "round",     "floor", "ceil",     "erf",  "erfc",  "Gamma",
      "lnGamma", "factorial", "sqrt",  "cuberoot", "log2", "log10"};
  const char *arguments[] = {"0",
                             "-0",
                             "1",
                             "-1",
                             "0.5",
                             "-0.5",
                             "2",
                             "1e308",
                             "-1e308",
                             "1e-308",
                             "5e-324",
                             "-5e-324",
                             "709.8",
                             "710",
                             "-746",
                             "170",
                             "171",
                             "172",
                             "1e16",
                             "-1.5",
                             "0.9999999999999999",
                             "1.0000000000000002",
                             "30",
                             "1e-320"};
  for (const char *f : functions)
    for (const char *x : arguments) {
      std::string text = std::string(f) + "(" + x + ")";
      double factor = 0;
      int st = evaluate(text, &factor);
      if (st == status_ok) {
        EXPECT_TRUE(std::isfinite(factor)) << text << " gave " << factor;
      }
    }
  double factor;
  EXPECT_NE(evaluate("ln(0)", &factor), status_ok);
  EXPECT_NE(evaluate("sqrt(-1)", &factor), status_ok);
  EXPECT_NE(evaluate("acosh(0.5)", &factor), status_ok);
  EXPECT_NE(evaluate("factorial(171)", &factor), status_ok);
  EXPECT_EQ(evaluate("factorial(170)", &factor), status_ok);
}

// A format such as "%.20000000F" would print twenty million digits for
// every number: widths and precisions above the limit are refused.
TEST_F(RobustnessTest, FormatsThatWouldPrintMegabytesAreRefused)
{
  const char *refused[] = {"%.20000000F", "%20000000g", "%.5001f", "%5001.2e",
                           "%.99999999999999999999f"};
  for (const char *text : refused) {
    resetnumformat();
    numformat.format = strdup(text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parsenumformat(), -1) << text;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too large"),
              std::string::npos)
        << text;
  }
  resetnumformat();
  numformat.format = strdup("%.5000f");
  ASSERT_EQ(parsenumformat(), 0);
  int notinteger = 0;
  EXPECT_EQ(round_to_displayed(1e300, &notinteger), 1e300);
}

// A file that includes itself k times would be read about k^6 times before
// the depth limit stops it, hours of work for ten includes. At most 100
// files are followed, and the file's own definitions are still read.
TEST_F(RobustnessTest, FileThatIncludesItselfManyTimesIsReadBoundedly)
{
  std::string text = "m !\n";
  for (int i = 0; i < 10; i++)
    text += "!include bomb.gorva\n";
  text += "bombunit 2 m\n";
  std::string path = write("bomb.gorva", text);
  std::string errors;
  EXPECT_EQ(read(path, &errors), status_file_errors);
  EXPECT_NE(
      errors.find("more than 100 included files; include skipped in file '" +
                  path + "' line "),
      std::string::npos)
      << errors.substr(0, 500);
  EXPECT_LT(errors.size(), 100000u);
  ASSERT_NE(findunit("bombunit"), nullptr);

  // A single self-include reads the file seven times and stops at the
  // depth limit.
  std::string once = write("once.gorva", "!include once.gorva\nonceunit 1\n");
  resettables();
  EXPECT_EQ(read(once, &errors), status_file_errors);
  EXPECT_NE(errors.find("max include depth of 5 exceeded"), std::string::npos);
  EXPECT_EQ(errors.find("included files"), std::string::npos);
}

}  // namespace
