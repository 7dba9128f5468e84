// The reduction memo: the conditions under which a step may be kept or
// used (fixture memo/memo.gorva), and the differential test that runs
// random conversions from the bundled database with the memo off and on,
// in every mode that reduces, and requires the same output byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "algebra/memo.h"
#include "algebra/names.h"
#include "algebra/reduce.h"
#include "check/check.h"
#include "database/tables.h"
#include "driver/state.h"
#include "expr/parse.h"
#include "output/display.h"
#include "output/listing.h"
#include "output/unitinput.h"
#include "output/unitlist.h"
#include "support/support.h"
#include "testsupport.h"

namespace {

using testsupport::shape;

// Parses and reduces text; "status" or the reduced quantity, factor exact.
std::string reduced(const char *text)
{
  unitproduct u;
  int st = parseexpr(&u, text, nullptr, nullptr);
  if (st == status_ok)
    st = normalizeunit(&u);
  char buf[64];
  if (st != status_ok) {
    snprintf(buf, sizeof buf, "status %d", st);
    std::string s = buf;
    if (st == status_unknown_unit && unknownname)
      s += std::string(" ") + unknownname;
    releasenames(&u);
    return s;
  }
  snprintf(buf, sizeof buf, "%a ", u.factor);
  std::string s = buf + shape(u);
  releasenames(&u);
  return s;
}

struct memofixture {
  static constexpr const char *fixture = GORVA_FIXTURES "/memo/memo.gorva";
};

class Memo : public testsupport::fixturesuite<memofixture> {
 protected:
  // Each test starts with an empty memo and no stable names.
  void SetUp() override
  {
    fixturesuite::SetUp();
    dropmemos();
    resetnames();
    memoactive = 1;
  }
  void TearDown() override
  {
    dropmemos();
    resetnames();
    memoactive = 1;
  }
};

#ifndef GORVA_NO_MEMO
TEST_F(Memo, KeepsSuccessesOnly)
{
  EXPECT_EQ(reduced("twice"), "0x1p+1 m");
  ASSERT_NE(findmemo("twice", parsemode()), nullptr);
  EXPECT_STREQ(findmemo("twice", parsemode())->numerator[0], "m");
  EXPECT_EQ(findmemo("twice", parsemode())->numerator[1], nullptr);
  ASSERT_NE(findmemo("m", parsemode()), nullptr);
  EXPECT_TRUE(findmemo("m", parsemode())->primitive);
  // An unknown name and a definition that does not parse: nothing kept,
  // the error and its name come every time. (The step from usesmissing to
  // its definition succeeded, and is kept; the step that fails is not.)
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(reduced("usesmissing"),
              "status " + std::to_string(status_unknown_unit) + " nosuch");
    EXPECT_EQ(reduced("broken"), "status " + std::to_string(status_reduce));
  }
  EXPECT_EQ(findmemo("nosuch", parsemode()), nullptr);
  EXPECT_EQ(findmemo("broken", parsemode()), nullptr);
}
#endif

#ifndef GORVA_NO_MEMO
// Past 1 MiB of stable texts the name a step starts from stays an owned
// copy, and its step is found by its text; once the text becomes stable,
// through that stable name too.
TEST_F(Memo, StepsOfNamesWithoutStableTextsAreFoundByText)
{
  for (int i = 0; stablestoresize() < 1024 * 1024; i++) {
    char filler[32];
    snprintf(filler, sizeof filler, "filler%d", i);
    stablename(filler, strlen(filler));
  }
  for (int pass = 0; pass < 2; pass++)
    EXPECT_EQ(reduced("twice"), "0x1p+1 m") << pass;
  EXPECT_EQ(findstablename("twice", 5), nullptr);
  const memoentry *m = findmemo("twice", parsemode());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(findmemo(stablename("twice", 5), parsemode()), m);
  EXPECT_EQ(reduced("twice"), "0x1p+1 m");
}

// A whole input is kept the second time it succeeds, never when it read the
// previous result, and is dropped with the tables' change.
TEST_F(Memo, InputsAreKeptWhenTheyComeAgain)
{
  auto input = [](const char *text) {
    std::string t = text;
    unitproduct u;
    resetunit(&u);
    testing::internal::CaptureStdout();
    int failed = processunitinput(&u, t.data(), -1);
    std::string out = testing::internal::GetCapturedStdout();
    std::string got = failed ? out : shape(u);
    releasenames(&u);
    return got;
  };
  EXPECT_EQ(input("viay"), "m");
  EXPECT_EQ(findinputmemo("viay"), nullptr);
  EXPECT_EQ(input("viay"), "m");
  ASSERT_NE(findinputmemo("viay"), nullptr);
  EXPECT_EQ(input("viay"), "m");
  previousresultset = 1;
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(input("lastone"), "");
  previousresultset = 0;
  EXPECT_EQ(findinputmemo("lastone"), nullptr);
  for (int i = 0; i < 2; i++)
    EXPECT_EQ(input("nosuch"), "Unknown unit 'nosuch'\n");
  EXPECT_EQ(findinputmemo("nosuch"), nullptr);
  newunit("_w", "1 m", nullptr, 0, nullptr, nullptr, 1, 1);
  EXPECT_EQ(findinputmemo("viay"), nullptr);
}
#endif

// Names taken from the memo are shared stable texts: copied by pointer,
// never freed by a record (AddressSanitizer reports a free of one).
TEST_F(Memo, StepsFromTheMemoShareStableNames)
{
  char *km = stablename("kmx", 2);
  EXPECT_STREQ(km, "km");
  EXPECT_EQ(stablename("km", 2), km);
  EXPECT_EQ(findstablename("km", 2), km);
  EXPECT_EQ(findstablename("nosuchname", 10), nullptr);
  EXPECT_TRUE(isstablename(km));
  EXPECT_FALSE(isstablename(nullname));
  char *owned = dupstr("km", nullptr);
  EXPECT_FALSE(isstablename(owned));
  unitproduct u;
  resetunit(&u);
  u.numerator[0] = km;
  u.numerator[1] = owned;
  u.numerator[2] = nullptr;
  unitproduct v;
  duplicateunit(&v, &u);
  EXPECT_EQ(v.numerator[0], km);     // the same text
  EXPECT_NE(v.numerator[1], owned);  // a copy of its own
  releasenames(&u);
  releasenames(&v);
  EXPECT_STREQ(km, "km");

  int memoed = memousable();
  for (int pass = 0; pass < 2; pass++) {
    unitproduct w;
    ASSERT_EQ(parseexpr(&w, "twice", nullptr, nullptr), status_ok);
    ASSERT_EQ(normalizeunit(&w), status_ok);
    EXPECT_EQ(shape(w), "m");
    // The first reduction parsed the definitions, whose names the lexer
    // took as stable texts (the memo keeps them so anyway); the second
    // took every step from the memo. Without the memo they are copies.
    EXPECT_EQ(isstablename(w.numerator[0]), memoed) << pass;
    releasenames(&w);
  }
}

// Every condition at once, with the memo on and off: the results must not
// depend on it. Each row reduces its texts in order.
TEST_F(Memo, ConditionsGiveTheSameResultsOnAndOff)
{
  struct step {
    const char *text;
    const char *expected;
  };
  auto run = [](int active) {
    memoactive = active;
    dropmemos();
    std::vector<std::string> got;
    // A definition that names a function's parameter: y is a unit outside
    // the function and the argument inside it.
    got.push_back(reduced("viay"));
    got.push_back(reduced("usey(5 m)"));
    got.push_back(reduced("viay"));
    // The meaning of '-' is part of what a parse depends on.
    settings.minus = 1;
    got.push_back(reduced("diff"));
    settings.minus = 0;
    got.push_back(reduced("diff"));
    settings.minus = 1;
    got.push_back(reduced("diff"));
    // A redefinition at run time drops every step that used the old one.
    newunit("_v", "3 m", nullptr, 0, nullptr, nullptr, 1, 1);
    got.push_back(reduced("viavar"));
    newunit("_v", "7 s", nullptr, 0, nullptr, nullptr, 1, 1);
    got.push_back(reduced("viavar"));
    // A definition that reads the previous result depends on it.
    previousresultset = 1;
    releasenames(&previousresult);
    resetunit(&previousresult);
    previousresult.factor = 3;
    got.push_back(reduced("lastone"));
    previousresult.factor = 5;
    got.push_back(reduced("lastone"));
    previousresultset = 0;
    // A parse deep inside another one may find too few parser records
    // left: the remembered step must not succeed where the parse fails.
    got.push_back(reduced("deep"));
    for (int depth = 70; depth < 100; depth++) {
      std::string text;
      for (int i = 0; i < depth; i++)
        text += "1+(";
      text += "deep";
      text += std::string(depth, ')');
      got.push_back(std::to_string(depth) + ": " + reduced(text.c_str()));
    }
    return got;
  };
  std::vector<std::string> off = run(0);
  std::vector<std::string> on = run(1);
  EXPECT_EQ(on, off);
  ASSERT_GE(off.size(), 11u);
  EXPECT_EQ(off[0], "0x1.8p+1 m");  // 3 m
  EXPECT_EQ(off[1], "0x1.4p+3 m");  // 2 * 5 m
  EXPECT_EQ(off[2], "0x1.8p+1 m");
  EXPECT_EQ(off[3], "0x1p+0 ");    // 3-2
  EXPECT_EQ(off[4], "0x1.8p+2 ");  // 3 times 2
  EXPECT_EQ(off[5], "0x1p+0 ");
  EXPECT_EQ(off[6], "0x1.8p+2 m");  // 2 * 3 m
  EXPECT_EQ(off[7], "0x1.cp+3 s");  // 2 * 7 s
  EXPECT_EQ(off[8], "0x1.8p+2 ");   // 2 * 3
  EXPECT_EQ(off[9], "0x1.4p+3 ");   // 2 * 5
  // Deep enough, the nested parse of deep runs out of parser records.
  EXPECT_NE(std::find(off.begin(), off.end(), "86: 0x1.8cp+6 "), off.end());
  EXPECT_NE(std::find(off.begin(), off.end(),
                      "87: status " + std::to_string(status_reduce)),
            off.end());
}

// The differential test: random conversions over the bundled database.
class Differential : public testsupport::bundledsuite {};

// The have and want texts of the random conversions, and where the tables
// change or '-' changes its meaning.
struct workload {
  std::vector<std::string> have, want;
};

std::vector<std::string> sortednames()
{
  std::vector<std::string> names;
  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next)
      if (u->name[0] != '_')
        names.push_back(u->name);
  std::sort(names.begin(), names.end());
  return names;
}

workload makeworkload(size_t n, unsigned seed)
{
  std::vector<std::string> units = sortednames();
  std::vector<std::string> prefixes;
  for (int i = 0; i < prefixhashsize; i++)
    for (prefixentry *p = prefixtable[i]; p; p = p->next)
      prefixes.push_back(p->name);
  std::sort(prefixes.begin(), prefixes.end());
  std::vector<std::string> lists;
  for (aliasentry *a = aliaslist; a; a = a->next)
    lists.push_back(a->definition);
  std::vector<std::string> functions;
  for (int i = 0; i < funchashsize; i++)
    for (funcentry *f = functable[i]; f; f = f->next)
      functions.push_back(f->name);
  std::sort(functions.begin(), functions.end());

  std::mt19937 rng(seed);
  auto pick = [&](const std::vector<std::string> &v) -> const std::string & {
    return v[rng() % v.size()];
  };
  // A unit as a user might write it: plain, plural, prefixed or both.
  auto unit = [&]() {
    std::string s = pick(units);
    unsigned r = rng() % 10;
    if (r == 0)
      s = pick(prefixes) + s;
    else if (r == 1)
      s += "s";
    else if (r == 2)
      s = pick(prefixes) + s + "s";
    return s;
  };
  workload w;
  char number[32];
  for (size_t i = 0; i < n; i++) {
    snprintf(
        number, sizeof number, "%.4g",
        std::pow(10.0, std::uniform_real_distribution<double>(-2, 4)(rng)));
    std::string have = number;
    have += " " + unit();
    switch (rng() % 10) {
    case 0:
      have += "^2";
      break;
    case 1:
      have += " / " + unit();
      break;
    case 2:
      have = "sqrt(" + have + ")";
      break;
    case 3:
      have += " + " + unit();
      break;
    case 4:
      have += " - " + unit();
      break;
    case 5:
      have = pick(functions) + "(" + have + ")";
      break;
    case 6:
      have += " _memo";
      break;
    default:
      break;
    }
    std::string want;
    switch (rng() % 12) {
    case 0:
      want = "";
      break;  // the definition of the have
    case 1:
      want = pick(lists);
      break;
    case 2:
      want = pick(functions);
      break;
    default:
      want = unit();
      break;
    }
    w.have.push_back(have);
    w.want.push_back(want);
  }
  return w;
}

// One conversion as the loop does it, then the exact factors and names.
void convert(const std::string &havetext, const std::string &wanttext)
{
  std::string h = havetext, w = wanttext;
  unitproduct have, want;
  resetunit(&have);
  resetunit(&want);
  printf("%s | %s\n", h.c_str(), w.c_str());
  if (processunitinput(&have, h.data(), -1))
    return;
  printf("%a %s\n", have.factor, shape(have).c_str());
  if (w.empty()) {
    showdefinition(h.c_str(), &have);
  } else if (funcentry *fun = findfunction(w.c_str())) {
    printfuncconversion(h.c_str(), &have, fun);
  } else if (strchr(w.c_str(), ';')) {
    printlistconversion(h.c_str(), &have, w.data());
  } else if (!processunitinput(&want, w.data(), -1)) {
    printf("%a %s\n", want.factor, shape(want).c_str());
    printconversion(h.c_str(), &have, w.c_str(), &want);
  }
  releasenames(&have);
  releasenames(&want);
}

// Everything the workload prints with the memo on or off, from an empty
// memo. Every 5,000 conversions the variable _memo is redefined (a table
// change at run time) and every 7,000 '-' changes its meaning.
std::string runworkload(const workload &w, int active)
{
  memoactive = active;
  dropmemos();
  settings.minus = 1;
  std::mt19937 rng(7);
  testing::internal::CaptureStdout();
  for (size_t i = 0; i < w.have.size(); i++) {
    if (i % 5000 == 0) {
      char def[64];
      snprintf(def, sizeof def, "%u m", static_cast<unsigned>(rng() % 1000));
      newunit("_memo", def, nullptr, 0, nullptr, nullptr, 1, 1);
    }
    if (i % 7000 == 6999)
      settings.minus = !settings.minus;
    convert(w.have[i], w.want[i]);
  }
  settings.minus = 1;
  return testing::internal::GetCapturedStdout();
}

// The first line where two outputs differ, with its neighbours.
std::string firstdifference(const std::string &a, const std::string &b)
{
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    i++;
  size_t start = a.rfind('\n', i);
  start = start == std::string::npos ? 0 : start + 1;
  return "off: " + a.substr(start, 200) + "\non:  " + b.substr(start, 200);
}

// 100,000 conversions (a fifth of them under AddressSanitizer, which makes
// each about ten times slower).
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t conversions = 20000;
#else
constexpr size_t conversions = 100000;
#endif

TEST_F(Differential, RandomConversionsPrintTheSameOnAndOff)
{
  workload w = makeworkload(conversions, 20261221);
  std::string off = runworkload(w, 0);
  std::string on = runworkload(w, 1);
  ASSERT_TRUE(off == on) << firstdifference(off, on);
  // The workload reaches every mode: answers, conformability errors,
  // definitions, unit lists and functions.
  for (const char *seen :
       {"\t* ", "conformability error", "Definition: ", " + ", "\t"})
    EXPECT_NE(off.find(seen), std::string::npos) << seen;
}

TEST_F(Differential, CheckModeAndListingsPrintTheSameOnAndOff)
{
  auto run = [](int active) {
    memoactive = active;
    dropmemos();
    testing::internal::CaptureStdout();
    for (int pass = 0; pass < 2; pass++) {  // an empty memo, then a full one
      checkunits(0);
      for (const char *text : {"m", "J", "kg/m^3", "mph", "1/s"}) {
        unitproduct u;
        if (parseexpr(&u, text, nullptr, nullptr) == status_ok &&
            normalizeunit(&u) == status_ok)
          tryallunits(&u, nullptr);
        releasenames(&u);
      }
    }
    return testing::internal::GetCapturedStdout();
  };
  std::string off = run(0);
  std::string on = run(1);
  ASSERT_TRUE(off == on) << firstdifference(off, on);
  EXPECT_GT(off.size(), 10000u);
}

}  // namespace
