// Tests of the expression language: the lexer's tokens, the grammar's
// precedence and evaluation, failures with their status and stop position,
// and hostile input, all with the pool checked for leaks after every parse.
// Reads tests/fixtures/expr/expr.gorva; resets the tables and settings.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "algebra/reduce.h"
#include "algebra/unitproduct.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/state.h"
#include "expr/builtins.h"
#include "expr/lexer.h"
#include "expr/parse.h"
#include "grammar.hpp"
#include "support/status.h"

namespace {

// g++ 12 at -O3 reports an overlap that cannot happen in libstdc++'s inlined
// operator+ of a C string and a std::string (a false -Wrestrict); it is
// silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// "m m / s": the names of both lists in order, nullname slots left out.
std::string names(const unitproduct &u)
{
  std::string out;
  for (char *const *p = u.numerator; *p; p++)
    if (*p != nullname)
      out += (out.empty() ? "" : " ") + std::string(*p);
  bool first = true;
  for (char *const *p = u.denominator; *p; p++)
    if (*p != nullname) {
      out += first ? (out.empty() ? "/ " : " / ") : " ";
      out += *p;
      first = false;
    }
  return out;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

struct outcome {
  int status;
  double factor;
  std::string names;
  const char *message;
  int position;
  std::string stdoutput;
};

class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resettables();
    resetreduce();
    resetsettings();
    previousresultset = 0;
    ASSERT_EQ(readunits(GORVA_FIXTURES "/expr/expr.gorva", stderr, nullptr,
                        nullptr, nullptr, 0),
              status_ok);
  }
  void TearDown() override
  {
    releasenames(&previousresult);
    resetunit(&previousresult);
    previousresultset = 0;
    resettables();
    resetreduce();
  }

  // Parses text (and, when normalize is set and the parse succeeded,
  // reduces it); checks that the pool is back where it was and that no
  // leak diagnostic was written.
  outcome evaluate(const char *text, bool normalize = true)
  {
    outcome r{};
    int before = poolcount;
    unitproduct u;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    r.position = -2;
    r.status = parseexpr(&u, text, &r.message, &r.position);
    if (r.status == status_ok && normalize)
      r.status = normalizeunit(&u);
    r.stdoutput = testing::internal::GetCapturedStdout();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("leaked"), std::string::npos) << text;
    EXPECT_EQ(poolcount, before) << text;
    r.factor = u.factor;
    r.names = names(u);
    releasenames(&u);
    return r;
  }
};

bool closeto(double got, double want)
{
  return got == want || std::fabs(got - want) <= 1e-12 * std::fabs(want);
}

// ---------------------------------------------------------------- values

struct valuecase {
  const char *text;
  double factor;
  const char *names;  // after normalizeunit
  int minus = 1;
  int oldstar = 0;
};

TEST_F(ExprTest, ExpressionsEvaluateToTheirValue)
{
  const valuecase cases[] = {
      {"", 1, ""},
      {"   ", 1, ""},
      {"2 3", 6, ""},
      {"2 | 3", 0.6666666666666666, ""},
      {"1 | 2 | 4", 0.125, ""},
      {"2 ^ 3 ^ 2", 512, ""},
      {"2 ** 3", 8, ""},
      {"1.5e3", 1500, ""},
      // precedence of '*' and '/' by oldstar
      {"8 / 2 * 4", 16, ""},
      {"8 / 2 * 4", 1, "", 1, 1},
      {"8 * 2 / 4", 4, "", 1, 1},
      // infix and prefix '-' by minus
      {"5 - 2", 3, ""},
      {"5 - 2", 10, "", 0},
      {"5-2-1", 2, ""},
      {"- 2 ^ 2", -4, ""},
      {"-2 3", -6, ""},
      {"- 2 / 4", -0.5, ""},
      {"- 2 + 3", 1, ""},
      {"-3 m", -3, "m", 0},
      {"2 - - 3", 5, ""},
      {"2 + -3", -1, ""},
      {"2 ^ -1 4", 2, ""},
      {"2 ^ - 1 4", 2, "", 0},
      // juxtaposition: tighter than '*' and '/', looser than '^'
      {"kg m / s s", 1, "kg m / s s"},
      {"m / s kg", 1, "m / kg s"},
      {"2 3 ^ 2", 18, ""},
      {"3 ^ 2 2", 18, ""},
      {"2 ^ 1 | 2", 1.4142135623730951, ""},
      {"1 / 2 m", 0.5, "/ m"},
      {"1 | 2 m", 0.5, "m"},
      {"3m", 3, "m"},
      {"6 m - 2 s", 12, "m s", 0},
      // reciprocal lists as the whole expression
      {"/ s", 1, "/ s"},
      {"/ m / s", 1, "/ m s"},
      {"per s", 1, "/ s"},
      // exponent digits and powers with rational exponents
      {"m2", 1, "m m"},
      {"cm3", 1e-6, "m m m"},
      {"m^-2", 1, "/ m m"},
      {"(4 m^2)^0.5", 2, "m"},
      {"(8 m^3)^(1|3)", 2, "m"},
      {"(m^6)^(2|3)", 1, "m m m m"},
      {"m^0", 1, ""},
      // roots and sums through reduction
      {"sqrt(4 m^2)", 2, "m"},
      {"cuberoot(27)", 3, ""},
      {"sqrt(4 radian)", 2, ""},
      {"ft + m", 1.3048, "m"},
      {"1 m - 50 cm", 0.5, "m"},
      // plurals and prefixes, resolved by normalizeunit
      {"3 kilometers", 3000, "m"},
      {"2 inches", 0.0508, "m"},
      {"5 ms", 0.005, "s"},
      {"hertz s", 1, ""},
      // built-in functions and logarithms to a base
      {"sin(30 degree)", 0.5, ""},
      {"sin(pi / 6)", 0.5, ""},
      {"cos(0)", 1, ""},
      {"acos(1)", 0, "radian"},
      {"atan(1) / degree", 45, ""},
      {"ln(exp(2))", 2, ""},
      {"log(1000)", 3, ""},
      {"log2(8)", 3, ""},
      {"log3(9)", 2, ""},
      {"log10(0.01)", -2, ""},
      {"round(2.5)", 3, ""},
      {"round(-2.5)", -3, ""},
      {"floor(-1.5) ceil(1.2)", -4, ""},
      {"Gamma(5)", 24, ""},
      {"lnGamma(1)", 0, ""},
      {"factorial(5)", 120, ""},
      {"factorial(0)", 1, ""},
      {"erf(0) + erfc(0)", 1, ""},
      // nonlinear functions, forward, inverse and nested
      {"twice(3 m)", 6, "m"},
      {"~twice(6 m)", 3, "m"},
      {"quad(1 s)", 4, "s"},
  };
  for (const valuecase &c : cases) {
    settings.minus = c.minus;
    settings.oldstar = c.oldstar;
    outcome r = evaluate(c.text);
    EXPECT_EQ(r.status, status_ok) << c.text << ": " << statusmessage(r.status);
    EXPECT_TRUE(closeto(r.factor, c.factor))
        << c.text << ": " << r.factor << " instead of " << c.factor;
    EXPECT_EQ(r.names, c.names) << c.text;
    EXPECT_EQ(r.message, nullptr) << c.text;
  }
}

// A name is carried as text by the parse and resolved by reduction, except
// where an operation needs its value during the parse.
TEST_F(ExprTest, UnknownNamesFailOnlyWhereTheyAreNeeded)
{
  outcome r = evaluate("3 furlong2", false);
  EXPECT_EQ(r.status, status_ok);
  EXPECT_EQ(r.names, "furlong furlong");

  r = evaluate("3 furlong");
  EXPECT_EQ(r.status, status_unknown_unit);
  ASSERT_NE(unknownname, nullptr);
  EXPECT_STREQ(unknownname, "furlong");

  for (const char *text :
       {"furlong + m", "m + furlong", "sqrt(furlong)", "m ^ furlong",
        "furlong ^ 2.5", "sin(furlong)", "kilokilometer + m"}) {
    r = evaluate(text, false);
    EXPECT_EQ(r.status, status_unknown_unit) << text;
    EXPECT_EQ(r.factor, 1) << text;
    EXPECT_EQ(r.names, "") << text;
  }

  EXPECT_EQ(evaluate("loopa").status, status_circular);
  EXPECT_EQ(evaluate("badunit + m", false).status, status_reduce);
}

TEST_F(ExprTest, PreviousResultAndItsPowers)
{
  EXPECT_EQ(evaluate("_").status, status_no_previous);
  EXPECT_EQ(evaluate("_ + 1").position, 1);

  resetunit(&previousresult);
  previousresult.factor = 3;
  previousresult.numerator[0] = strdup("m");
  previousresult.numerator[1] = nullptr;
  previousresultset = 1;

  outcome r = evaluate("_");
  EXPECT_EQ(r.factor, 3);
  EXPECT_EQ(r.names, "m");
  r = evaluate("_2");
  EXPECT_EQ(r.factor, 9);
  EXPECT_EQ(r.names, "m m");
  r = evaluate("2 _3 / _");
  EXPECT_EQ(r.factor, 18);
  EXPECT_EQ(r.names, "m m");
  // the previous result itself is not consumed
  EXPECT_EQ(names(previousresult), "m");

  // a power too large for a record fails instead of being cut short
  releasenames(&previousresult);
  for (int i = 0; i < 60; i++)
    previousresult.numerator[i] = strdup("s");
  previousresult.numerator[60] = nullptr;
  EXPECT_EQ(evaluate("_", false).status, status_ok);
  EXPECT_EQ(evaluate("_2", false).status, status_product_overflow);
}

// ---------------------------------------------------------------- failures

struct failcase {
  const char *text;
  int status;
  int position;  // stop position; -1: not checked
  int minus = 1;
};

TEST_F(ExprTest, FailuresGiveTheirStatusAndStopPosition)
{
  const failcase cases[] = {
      // syntax errors stop at the end of the first token that cannot
      // continue the expression
      {"( / s )", status_parse, 3},
      {"2 + / s", status_parse, 5},
      {"- - 2", status_parse, 3},
      {"a - - b", status_parse, 5, 0},
      {"3 * ) m", status_parse, 5},
      {"sin 2", status_parse, 5},
      {"twice", status_parse, 5},
      {"m ^", status_parse, 3},
      {"(m", status_parse, 2},
      {"2 |", status_parse, 3},
      {"2 | m", status_parse, 5},
      {"m | 2", status_parse, 3},
      {"sin(pi | 6)", status_parse, 8},
      {".", status_parse, 1},
      {".m", status_parse, 1},
      {"m.", status_parse, 2},
      {"m_ s", status_parse, 2},
      {"m\ts", status_parse, 2},
      // lexical faults
      {"m22", status_unit_ends_digit, 3},
      {"2 m1.5", status_unit_ends_digit, 6},
      {"1,5", status_malformed_number, 1},
      {"1.2.3 m", status_malformed_number, 3},
      {"1e400", status_overflow, 5},
      {"1e-400", status_underflow, 6},
      // evaluation failures
      {"m + s", status_bad_sum, 5},
      {"m - s + m", status_bad_sum, 7},
      {"sqrt(-4)", status_not_root, 8},
      {"sqrt(4 m^3)", status_not_root, -1},
      {"sin(2 m)", status_not_dimensionless, -1},
      {"factorial(2.5)", status_outside_domain, -1},
      {"factorial(-1)", status_outside_domain, -1},
      {"~m", status_unknown_function, 2},
      {"~twice m", status_parse, 8},
      {"m^m", status_exponent_dimension, -1},
      {"m^0.5", status_base_not_root, -1},
      {"m^(1|100)", status_irrational_exponent, -1},
      {"m^pi", status_irrational_exponent, -1},
  };
  for (const failcase &c : cases) {
    settings.minus = c.minus;
    outcome r = evaluate(c.text, false);
    EXPECT_EQ(r.status, c.status) << c.text;
    if (c.position >= 0) {
      EXPECT_EQ(r.position, c.position) << c.text;
    }
    EXPECT_EQ(r.factor, 1) << c.text;
    EXPECT_EQ(r.names, "") << c.text;
    ASSERT_NE(r.message, nullptr) << c.text;
    EXPECT_STREQ(r.message, statusmessage(c.status)) << c.text;
  }
}

TEST_F(ExprTest, MathDomainErrorsShowTheLibraryText)
{
  outcome r = evaluate("asin(2)", false);
  EXPECT_EQ(r.status, status_bad_argument);
  EXPECT_STREQ(r.message, strerror(EDOM));
  r = evaluate("ln(-1)", false);
  EXPECT_EQ(r.status, status_bad_argument);
  EXPECT_STREQ(r.message, strerror(EDOM));
  r = evaluate("log2(0)", false);
  EXPECT_EQ(r.status, status_bad_argument);
  EXPECT_STREQ(r.message, strerror(ERANGE));
  // a failed parse does not leave errno to spoil the next one
  EXPECT_EQ(evaluate("2 m").status, status_ok);
}

TEST_F(ExprTest, InvalidCharactersAreReportedAndFail)
{
  outcome r = evaluate("m;s", false);
  EXPECT_EQ(r.status, status_parse);
  EXPECT_EQ(r.position, 2);
  EXPECT_EQ(r.stdoutput, "skipping invalid: ';'\n");
  EXPECT_STREQ(r.message, "Parse error");
  r = evaluate("m\n", false);
  EXPECT_EQ(r.stdoutput, "skipping invalid: '\n'\n");
}

// ---------------------------------------------------------------- limits

TEST_F(ExprTest, PoolLimitsTermsAndStopsRecursion)
{
  auto repeat = [](const char *term, int n) {
    std::string s;
    for (int i = 0; i < n; i++)
      s += term;
    return s;
  };
  // a b c is a (b c): every term is live until the end of the line
  outcome r = evaluate(repeat("m ", 99).c_str(), false);
  EXPECT_EQ(r.status, status_ok);
  EXPECT_EQ(r.names, repeat("m ", 99).substr(0, 99 * 2 - 1));
  EXPECT_EQ(evaluate(repeat("m ", 100).c_str(), false).status,
            status_product_overflow);
  EXPECT_EQ(evaluate(repeat("m ", 101).c_str(), false).status,
            status_parser_memory);
  EXPECT_EQ(evaluate("selfcall(1)", false).status, status_parser_memory);
  EXPECT_EQ(evaluate("2 + selfcall(1 m)", false).status, status_parser_memory);
  EXPECT_EQ(poolcount, 0);
}

TEST_F(ExprTest, HostileInputEndsWithAStatus)
{
  // The parser stack grows from 200 entries up to 10000.
  std::string deep = std::string(3000, '(') + "2 m" + std::string(3000, ')');
  outcome r = evaluate(deep.c_str(), false);
  EXPECT_EQ(r.status, status_ok);
  EXPECT_EQ(r.factor, 2);
  r = evaluate(std::string(10000, '(').c_str(), false);
  EXPECT_EQ(r.status, status_parse);
  EXPECT_GT(r.position, 0);
  EXPECT_LE(r.position, 10000);
  // records held on an exhausted stack are returned too
  std::string held;
  for (int i = 0; i < 50; i++)
    held += "m (";
  held += std::string(10000, '(');
  EXPECT_EQ(evaluate(held.c_str(), false).status, status_parse);

  // A long sum reduces as it goes; a long product of terms fills the pool.
  std::string sum = "1";
  while (sum.size() < 1000000)
    sum += " + 1";
  r = evaluate(sum.c_str(), false);
  EXPECT_EQ(r.status, status_ok);
  EXPECT_EQ(r.factor, static_cast<double>((sum.size() - 1) / 4 + 1));
  std::string product(1000000, 'm');
  for (size_t i = 1; i < product.size(); i += 2)
    product[i] = ' ';
  EXPECT_EQ(evaluate(product.c_str(), false).status, status_parser_memory);

  std::string longname(10000, 'q');
  r = evaluate(longname.c_str(), false);
  EXPECT_EQ(r.status, status_ok);
  EXPECT_EQ(r.names, longname);
  EXPECT_EQ(evaluate(longname.c_str()).status, status_unknown_unit);
  EXPECT_EQ(std::string(unknownname), longname);
  EXPECT_EQ(evaluate((longname + "2").c_str(), false).names,
            longname + " " + longname);

  EXPECT_EQ(evaluate("1e400 m", false).status, status_overflow);
  EXPECT_EQ(evaluate(std::string(400, '9').c_str(), false).status,
            status_overflow);
}

// ---------------------------------------------------------------- lexer

// g++ 12 at -O3 reports an overlap that cannot happen in libstdc++'s inlined
// operator+ of a C string and a std::string (a false -Wrestrict); it is
// silenced here and in names() only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// The token kinds of text, in order, up to and including TOK_EOL, the
// first TOK_END or the first fault token; values that own pool records are
// released.
std::string tokens(const char *text)
{
  parsestate state = {text, 0, nullptr, status_parse};
  std::string out;
  for (int i = 0; i < 100; i++) {
    YYSTYPE value;
    int token = yylex(&value, &state);
    const char *name = "?";
    switch (token) {
    case TOK_NUMBER:
      name = "NUMBER";
      break;
    case TOK_UNIT:
      out += out.empty() ? "" : " ";
      out += "UNIT(" + names(*value.unit) + ")";
      freeunit(value.unit);
      continue;
    case TOK_BUILTIN:
      name = "BUILTIN";
      break;
    case TOK_LOGBASE:
      out += (out.empty() ? "LOG" : " LOG") + std::to_string(value.base);
      continue;
    case TOK_FUNCTION:
      name = "FUNCTION";
      break;
    case TOK_POWER:
      name = "POWER";
      break;
    case TOK_TIGHTSTAR:
      name = "TIGHTSTAR";
      break;
    case TOK_STAR:
      name = "STAR";
      break;
    case TOK_SLASH:
      name = "SLASH";
      break;
    case TOK_BAR:
      name = "BAR";
      break;
    case TOK_SQRT:
      name = "SQRT";
      break;
    case TOK_CUBEROOT:
      name = "CUBEROOT";
      break;
    case TOK_DASHPRODUCT:
      name = "DASHPRODUCT";
      break;
    case TOK_MINUS:
      name = "MINUS";
      break;
    case TOK_PLUS:
      name = "PLUS";
      break;
    case TOK_TILDE:
      name = "TILDE";
      break;
    case TOK_LPAREN:
      name = "LPAREN";
      break;
    case TOK_RPAREN:
      name = "RPAREN";
      break;
    case TOK_EOL:
      name = "EOL";
      break;
    case TOK_END:
      name = "END";
      break;
    case TOK_POOLFULL:
      name = "POOLFULL";
      break;
    case TOK_MALFORMED:
      name = "MALFORMED";
      break;
    case TOK_OVERFLOW:
      name = "OVERFLOW";
      break;
    case TOK_UNDERFLOW:
      name = "UNDERFLOW";
      break;
    case TOK_DIGITEND:
      name = "DIGITEND";
      break;
    case TOK_NOPREVIOUS:
      name = "NOPREVIOUS";
      break;
    }
    out += (out.empty() ? "" : " ") + std::string(name);
    // The parser reads nothing after the end or a lexical fault.
    bool fault = token == TOK_POOLFULL || token == TOK_MALFORMED ||
                 token == TOK_OVERFLOW || token == TOK_UNDERFLOW ||
                 token == TOK_DIGITEND || token == TOK_NOPREVIOUS;
    if (token == TOK_EOL || token == TOK_END || fault)
      break;
  }
  return out;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST_F(ExprTest, LexerCutsAndClassifiesTokens)
{
  struct {
    const char *text;
    const char *tokens;
    int minus = 1;
    int oldstar = 0;
  } const cases[] = {
      {"", "EOL"},
      {"  ", "EOL"},
      {"3m", "NUMBER UNIT(m) EOL"},
      {"5-2", "NUMBER MINUS NUMBER EOL"},
      {"5-2", "NUMBER DASHPRODUCT NUMBER EOL", 0},
      {"2**3*4", "NUMBER POWER NUMBER STAR NUMBER EOL"},
      {"2*4", "NUMBER TIGHTSTAR NUMBER EOL", 1, 1},
      {"a/b per c perch",
       "UNIT(a) SLASH UNIT(b) SLASH UNIT(c) UNIT(perch) EOL"},
      {"(x)|~^+", "LPAREN UNIT(x) RPAREN BAR TILDE POWER PLUS EOL"},
      {"sqrt cuberoot", "SQRT CUBEROOT EOL"},
      {"sin Sin log log2 log10 log1 log01 log2x",
       "BUILTIN UNIT(Sin) BUILTIN LOG2 LOG10 UNIT(log1) UNIT(log01) "
       "UNIT(log2x) EOL"},
      {"twice tw", "FUNCTION UNIT(tw) EOL"},
      {"m2 cm3 m_2 m1 m10 m0 m_1.5",
       "UNIT(m m) UNIT(cm cm cm) UNIT(m_2) UNIT(m1) UNIT(m10) UNIT(m0) "
       "UNIT(m_1.5) EOL"},
      {"m22", "DIGITEND"},
      {"m1.5", "DIGITEND"},
      {"1,5", "MALFORMED"},
      {"1.5.2", "MALFORMED"},
      {"1e400", "OVERFLOW"},
      {"1e-400", "UNDERFLOW"},
      {".5 5. 1e-3", "NUMBER NUMBER NUMBER EOL"},
      {".", "END"},
      {".m", "END"},
      {"m,", "END"},
      {"_", "NOPREVIOUS"},
      {"_m x_y", "UNIT(_m) UNIT(x_y) EOL"},
  };
  for (const auto &c : cases) {
    settings.minus = c.minus;
    settings.oldstar = c.oldstar;
    testing::internal::CaptureStdout();
    std::string got = tokens(c.text);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, c.tokens) << c.text;
  }
  parsestate state = {"", 0, nullptr, status_parse};
  YYSTYPE value;
  EXPECT_EQ(yylex(&value, &state), TOK_EOL);
  EXPECT_EQ(yylex(&value, &state), TOK_END);
  EXPECT_EQ(yylex(&value, &state), TOK_END);
  EXPECT_EQ(poolcount, 0);
}

TEST(Builtins, TableOrderAndKinds)
{
  const char *const order[] = {
      "sin",   "cos",  "tan",  "ln",   "log",   "exp",     "acos",     "atan",
      "asin",  "sinh", "cosh", "tanh", "asinh", "acosh",   "atanh",    "round",
      "floor", "ceil", "erf",  "erfc", "Gamma", "lnGamma", "factorial"};
  const builtinfunc *previous = nullptr;
  for (const char *name : order) {
    const builtinfunc *row = findbuiltin(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_STREQ(row->name, name);
    if (previous) {
      EXPECT_EQ(row, previous + 1) << name;
    }
    previous = row;
  }
  EXPECT_EQ(findbuiltin("sin")->kind, builtin_angle);
  EXPECT_EQ(findbuiltin("asin")->kind, builtin_toangle);
  EXPECT_EQ(findbuiltin("factorial")->kind, builtin_count);
  EXPECT_EQ(findbuiltin("Gamma")->kind, builtin_number);
  EXPECT_EQ(findbuiltin("gamma"), nullptr);
  EXPECT_EQ(findbuiltin("sqrt"), nullptr);
}

}  // namespace
