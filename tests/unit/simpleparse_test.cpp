// The parser of simple expressions against the grammar: every definition
// and name of the bundled database and many random texts, in every parse
// mode and with the pool nearly full, parsed both ways, must give the same
// outcome bit for bit (factor, names slot by slot, status, message, stop
// position, errno, pool counts, the lexer's counters, the work done, the
// name reduction left unknown). Reads the bundled database.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "algebra/memo.h"
#include "algebra/names.h"
#include "algebra/reduce.h"
#include "algebra/work.h"
#include "database/functions.h"
#include "database/tables.h"
#include "driver/state.h"
#include "expr/builtins.h"
#include "expr/lexer.h"
#include "expr/parse.h"
#include "expr/simpleparse.h"
#include "support/status.h"
#include "testsupport.h"

namespace {

std::string slots(char *const *list)
{
  std::string s;
  for (; *list; list++)
    s +=
        (*list == nullname ? std::string("<empty>") : std::string(*list)) + "|";
  return s;
}

// Everything a parse leaves that anything after it can see.
std::string outcome(const char *text, int simple)
{
  simpleparseactive = simple;
  unsigned long modereads = parsemodereads;
  unsigned long contextreads = parsecontextreads;
  int poolbefore = poolcount;
  poolpeak = poolcount;
  errno = 77;
  unitproduct u;
  const char *message = nullptr;
  int position = -2;
  // Only the bytes the lexer skips print (the "skipping invalid" line).
  bool prints = strpbrk(text, ";\t\n") != nullptr;
  if (prints)
    testing::internal::CaptureStdout();
  int st = parseexpr(&u, text, &message, &position);
  int error = errno;
  std::string printed = prints ? testing::internal::GetCapturedStdout() : "";
  uint64_t bits;
  memcpy(&bits, &u.factor, sizeof bits);
  char buf[200];
  snprintf(buf, sizeof buf,
           "status %d position %d errno %d factor %016llx pool %d peak +%d "
           "modereads %lu contextreads %lu work %ld ",
           st, st ? position : -2, error, static_cast<unsigned long long>(bits),
           poolcount - poolbefore, poolpeak - poolbefore,
           parsemodereads - modereads, parsecontextreads - contextreads,
           workdone);
  std::string s = buf;
  s += std::string("message ") + (message ? message : "(none)") + " num " +
       slots(u.numerator) + " den " + slots(u.denominator) + " unknown " +
       (unknownname ? unknownname : "(none)") + " printed " + printed;
  releasenames(&u);
  simpleparseactive = 1;
  return s;
}

// Whether the simple parser takes text (rather than leaving it to the
// grammar), its result released.
bool taken(const char *text)
{
  parsestate state = {text, 0, nullptr, status_parse};
  int failed = 1;
  int took = parsesimple(&state, &failed);
  if (took && !failed)
    freeunit(state.result);
  return took != 0;
}

// What isonename answers, as the parser gives it: the text parses to one
// name, the whole text, standing once, factor 1.
bool parsestoonename(const char *text)
{
  parsestate state = {text, 0, nullptr, status_parse};
  int failed = 1;
  if (!parsesimple(&state, &failed) || failed)
    return false;
  const unitproduct *u = state.result;
  bool one = u->factor == 1 && u->numerator[0] && !u->numerator[1] &&
             !u->denominator[0] && strcmp(u->numerator[0], text) == 0;
  freeunit(state.result);
  return one;
}

class SimpleParse : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(testsupport::loadfixture(GORVA_DATA "/definitions.gorva"),
              status_ok);
    memoactive = 0;  // nested reductions (a ^ b) run the same both times
  }
  static void TearDownTestSuite()
  {
    memoactive = 1;
    testsupport::unloadfixture();
  }
  void TearDown() override { resetsettings(); }

  // Both ways in each parse mode, with `held` pool records taken first.
  static void compare(const std::string &text, int held = 0)
  {
    std::vector<unitproduct *> records;
    for (int i = 0; i < held; i++)
      records.push_back(getnewunit());
    for (int mode = 0; mode < parsemodes; mode++) {
      settings.minus = mode & 2 ? 1 : 0;
      settings.oldstar = mode & 1;
      std::string grammar = outcome(text.c_str(), 0);
      ASSERT_EQ(outcome(text.c_str(), 1), grammar)
          << "text '" << text << "' mode " << mode << " held " << held;
    }
    for (unitproduct *r : records)
      freeunit(r);
  }
};

TEST_F(SimpleParse, AgreesWithGrammarOnTheDatabase)
{
  int texts = 0, simple = 0;
  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next) {
      for (const char *text : {u->name, u->definition}) {
        compare(text);
        texts++;
        simple += taken(text);
      }
      std::string n = u->name;
      for (const std::string &text : {n, n + "s", n + "2", " " + n, n + " "})
        EXPECT_EQ(isonename(text.c_str()) != 0, parsestoonename(text.c_str()))
            << text;
    }
  for (int i = 0; i < prefixhashsize; i++)
    for (prefixentry *p = prefixtable[i]; p; p = p->next)
      compare(p->definition);
  // The point of the fast path: nearly every name and definition takes it
  // (so the comparison above is not empty), the rest the grammar.
  EXPECT_GT(simple, texts * 9 / 10) << simple << " of " << texts;
  EXPECT_LT(simple, texts);
}

// With the memo on the lexer takes names as stable texts, and a text of one
// such name goes into the result without a parser record: the outcome must
// still be the grammar's, in every mode and with the pool full but for the
// record the grammar takes (or full), for every unit name and its plural,
// exponent and blank-padded forms; and the shortcut must be what ran.
TEST_F(SimpleParse, OneStableNameTakesNoRecord)
{
  memoactive = 1;
  int shortcut = 0, names = 0;
  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next) {
      std::string n = u->name;
      for (const std::string &text : {n, n + "s", n + "3", " " + n + " "}) {
        for (int held : {0, maxpoolrecords - 1, +maxpoolrecords})
          compare(text, held);
        parsestate state = {text.c_str(), 0, nullptr, status_parse};
        unitproduct u2;
        resetunit(&u2);
        int failed = 1;
        int took = parsesimpleinto(&state, &failed, &u2);
        if (took == 1 && !failed)
          freeunit(state.result);
        releasenames(&u2);
        shortcut += took == 2;
      }
      names++;
    }
  memoactive = 0;
  dropmemos();
  resetnames();  // the other tests parse with no stable texts
  EXPECT_GT(shortcut, names * 3);
}

// The lexer and the simple parser skip the function searches for a name
// the filter rules out: it must let through every built-in and every
// function, also one defined after the filter was built, and rule out
// most unit names (or it saves nothing).
TEST_F(SimpleParse, FunctionFilterLetsEveryFunctionThrough)
{
  auto passes = [](const char *name) {
    return maybefunction(name, strlen(name));
  };
  for (size_t i = 0; const builtinfunc *row = builtinrow(i); i++)
    EXPECT_TRUE(passes(row->name)) << row->name;
  int functions = 0;
  for (funcentry *const f : functable)
    for (const funcentry *g = f; g; g = g->next, functions++)
      EXPECT_TRUE(passes(g->name)) << g->name;
  EXPECT_GT(functions, 10);
  int units = 0, ruledout = 0;
  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next, units++)
      if (!passes(u->name)) {
        ruledout++;
        EXPECT_EQ(findfunction(u->name), nullptr) << u->name;
        EXPECT_EQ(findbuiltin(u->name), nullptr) << u->name;
      }
  EXPECT_GT(ruledout, units * 9 / 10);

  ASSERT_FALSE(passes("zqfunction"));
  std::string name = "zqfunction(x)", definition = "x m";
  int count = 0;
  ASSERT_EQ(newfunction(name.data(), definition.data(), &count, 1, nullptr,
                        nullptr, 0),
            status_ok);
  EXPECT_TRUE(passes("zqfunction"));
  compare("zqfunction(2)");
  compare("zqfunction 2");
}

TEST_F(SimpleParse, AgreesWithGrammarOnRandomTexts)
{
  std::vector<std::string> names;
  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next)
      names.push_back(u->name);
  // Pieces of the simple forms and of everything around them: numbers the
  // lexer reads exactly, through strtod or not at all; names with exponent
  // digits, plurals and prefixes; keywords, built-ins, functions; operators
  // inside and outside the simple forms; bytes the lexer skips.
  // clang-format off
  const char *const pieces[] = {
      "3", "2.5", "1e-5", "6.02e23", "1e400", "1e-400", "0x10", "1.2.3", ".5",
      "7.", "1,5", "0", "00012", "123456789012345678", "*", "**", "/", "|",
      "^", "per", "-", "+", "(", ")", "~", "_", ";", "\t", "sqrt", "log2",
      "sin", "tempC", "m2", "m12", "m_2", "s3", "kilom", "feet", "meters",
      "x.", "1|0", "0|0", "10^400", "m^0.5", "m^1|3", "2^1024", "ft^-2",
      "inch", "(m)", "(2 ft)", "(1|3 m^2)", "(kg m / s^2)", "2 (", ")^2",
      ") (", "+ 3 m", "9.1093837139e-31", "0x1p-3", "1e-320",
      "3.14159265358979323846", "1.5e+300 2e10"};
  // clang-format on
  std::mt19937 random(19);
  for (int n = 0; n < 30000; n++) {
    std::string text;
    int count = 1 + static_cast<int>(random() % 7);
    for (int k = 0; k < count; k++) {
      if (k && random() % 3)
        text += ' ';
      text += random() % 2 ? names[random() % names.size()]
                           : pieces[random() % std::size(pieces)];
    }
    // Mostly with an empty pool; now and then at its limit, so that the
    // records of the parse are the last ones there are (or too few).
    int held = n % 10 ? 0 : maxpoolrecords - 1 - static_cast<int>(n / 10 % 8);
    compare(text, held);
    EXPECT_EQ(isonename(text.c_str()) != 0, parsestoonename(text.c_str()))
        << text;
    // With the memo on, names are read as stable texts (the lexer's and
    // the simple parser's alike); only texts that reduce nothing on the
    // way (no power, sum or function), so that the memo the first parse
    // fills cannot serve the second.
    if (text.find_first_of("^+-(_") == std::string::npos &&
        text.find("**") == std::string::npos) {
      memoactive = 1;
      compare(text, held);
      memoactive = 0;
    }
  }
  dropmemos();
  resetnames();
}

}  // namespace
