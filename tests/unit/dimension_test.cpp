// The conformable listing's walk over the memo's steps (algebra/dimension.h)
// against the reduction it stands in for: wherever the walk answers, its
// answer must be what normalizeunit and conformableunits give, on every name
// and many random texts of the bundled database and on the fixture
// dimension/dimension.gorva, whose definitions fail or succeed in the ways
// that depend on the whole tree; and the listings must print the same with
// the walk as without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "algebra/dimension.h"
#include "algebra/memo.h"
#include "algebra/names.h"
#include "algebra/reduce.h"
#include "algebra/work.h"
#include "database/tables.h"
#include "expr/parse.h"
#include "expr/simpleparse.h"
#include "output/listing.h"
#include "support/support.h"
#include "testsupport.h"

namespace {

// The reduced quantity of text, or null when it does not parse and reduce.
bool reducedinto(unitproduct *u, const char *text)
{
  resetunit(u);
  return parseexpr(u, text, nullptr, nullptr) == status_ok &&
         normalizeunit(u) == status_ok;
}

// What the listing decides for text: the walk's answer (-1 when it leaves
// the text to reduction) and the reduction's (1 conformable, 0 not).
struct verdict {
  int walk;
  int reduction;
};

verdict decide(dimensions *d, const unitproduct *have, const char *text)
{
  verdict v{-1, 0};
  localunit u;
  if (parseexpr(u.get(), text, nullptr, nullptr) != status_ok)
    return v;
  v.walk = walkconforms(d, u.get());
  v.reduction =
      normalizeunit(u.get()) == status_ok && conformableunits(have, u.get());
  return v;
}

// Every text against every have, with the walk asked first (filling the
// memo as the listing does) and the reduction after, both under a work
// budget of limit steps when limit is given; the count of texts the walk
// answered.
int comparewalk(const std::vector<const char *> &haves,
                const std::vector<std::string> &texts, long limit = 0)
{
  long fullbudget = worklimit;
  int answered = 0;
  for (const char *h : haves) {
    SCOPED_TRACE(h);
    localunit have;
    if (!reducedinto(have.get(), h)) {
      ADD_FAILURE() << "no quantity " << h;
      continue;
    }
    dimensions *d = newdimensions(have.get());
    if (limit > 0)
      worklimit = limit;
    if (!d)
      ADD_FAILURE() << "no walk for " << h;
    else
      for (const std::string &t : texts) {
        // The listing walks a unit's own name from the table's entry, whose
        // text is no stable text (walkunit); a quantity may hold such a
        // name too: so here from a copy, before the parse makes the text
        // stable.
        int own = -1, entry = -1;
        std::string copy = t;
        if (isonename(copy.c_str())) {
          if (const unitentry *e = findunit(copy.c_str()))
            entry = walkunit(d, e);
          unitproduct self;
          resetunit(&self);
          self.numerator[0] = copy.data();
          self.numerator[1] = nullptr;
          own = walkconforms(d, &self);
          if (findunit(copy.c_str())) {
            EXPECT_EQ(entry, own) << "entry " << t;
          }
        }
        verdict v = decide(d, have.get(), t.c_str());
        if (v.walk >= 0) {
          answered++;
          EXPECT_EQ(v.walk, v.reduction) << t;
        }
        if (own >= 0) {
          EXPECT_EQ(own, v.reduction) << "own " << t;
        }
        if (entry >= 0) {
          EXPECT_EQ(entry, v.reduction) << "entry " << t;
        }
      }
    worklimit = fullbudget;
    freedimensions(d);
  }
  return answered;
}

// The whole listing's output for each have, with the memo (and so the walk)
// off and on, from an empty memo each time.
std::string listings(const std::vector<const char *> &haves, int active)
{
  memoactive = active;
  dropmemos();
  testing::internal::CaptureStdout();
  for (int pass = 0; pass < 2; pass++)  // an empty memo, then a full one
    for (const char *h : haves) {
      localunit have;
      if (reducedinto(have.get(), h))
        tryallunits(have.get(), nullptr);
      else
        printf("%s: no quantity\n", h);
    }
  memoactive = 1;
  return testing::internal::GetCapturedStdout();
}

std::vector<std::string> unitnames()
{
  std::vector<std::string> names;
  for (int i = 0; i < unithashsize; i++)
    for (unitentry *u = unittable[i]; u; u = u->next)
      names.push_back(u->name);
  return names;
}

struct dimensionfixture {
  static constexpr const char *fixture =
      GORVA_FIXTURES "/dimension/dimension.gorva";
};

class Dimension : public testsupport::fixturesuite<dimensionfixture> {
 protected:
  void SetUp() override
  {
    fixturesuite::SetUp();
    dropmemos();
    memoactive = 1;
  }
  void TearDown() override
  {
    dropmemos();
    memoactive = 1;
    settings.minus = 1;
  }
};

#ifndef GORVA_NO_MEMO
TEST_F(Dimension, AnswersOnlyWhatNoOrderOfReductionCanChange)
{
  localunit have;
  ASSERT_TRUE(reducedinto(have.get(), "m"));
  dimensions *d = newdimensions(have.get());
  ASSERT_NE(d, nullptr);
  struct row {
    const char *text;
    int walk;  // -1: left to reduction
    int reduction;
  };
  for (const row &r : std::vector<row>{
           {"twospeed s", 1, 1},
           {"twospeed", 0, 0},
           {"perrad", 1, 1},  // the dimensionless radian aside
           {"grade", 0, 0},
           {"loopa", -1, 0},    // circular
           {"viamiss", -1, 0},  // an unknown name below
           {"hugesq", -1, 0},   // 1e400 on the way: overflow
           {"huge", 1, 1},
           {"wider", -1, 0},          // 1e600 / 1e300
           {"wide s", -1, 1},         // too wide to vouch for, but finite
           {"tc", 1, 1},              // 40 names
           {"td", -1, 1},             // 121 names, the 99 slots never full
           {"te", -1, 0},             // the slots run out
           {"df / de de da", -1, 0},  // m^-2, from 130 names
           {"viadg", -1, 0},          // 128 m: the list overflows
           {"previous", -1, 0},       // reads the previous result
           {"twospeed s / twospeed s m", 0, 0},
       }) {
    verdict v = decide(d, have.get(), r.text);
    EXPECT_EQ(v.walk, r.walk) << r.text;
    EXPECT_EQ(v.reduction, r.reduction) << r.text;
  }
  freedimensions(d);
}

TEST_F(Dimension, WalkAgreesWithReductionInBothMeaningsOfMinus)
{
  std::vector<std::string> texts = unitnames();
  for (const char *extra : {"2 m s^2 / s", "m^3 / m^2", "minus s", "dashed"})
    texts.push_back(extra);
  for (int minus : {1, 0}) {
    settings.minus = minus;
    dropmemos();
    EXPECT_GT(comparewalk({"m", "m/s", "1", "kg m", "radian", "s^-2"}, texts),
              0);
  }
}

TEST_F(Dimension, WalkLeavesToReductionWhatRunsOutOfWork)
{
  // The walk counts the names of a tree, the reduction its expansions,
  // parses and passes: under a budget lowered below what the reduction of
  // a tree the walk vouches for may take, the walk must leave every text
  // to reduction; at that much it may answer, and must agree.
  std::vector<std::string> texts = unitnames();
  for (long limit : {10L, 60L, 9899L})
    EXPECT_EQ(comparewalk({"m", "m/s"}, texts, limit), 0) << limit;
  EXPECT_GT(comparewalk({"m", "m/s"}, texts, 9900), 0);
}

TEST_F(Dimension, SkippedBytesArePrintedByTheReductionOnly)
{
  // A tab or ';' in a definition is skipped with a message each time the
  // definition is parsed; the walk must leave such a text to reduction.
  newunit("tabbed", "2\tm", nullptr, 0, nullptr, stderr, 1, 1);
  localunit have;
  ASSERT_TRUE(reducedinto(have.get(), "m"));
  dimensions *d = newdimensions(have.get());
  ASSERT_NE(d, nullptr);
  localunit u;
  ASSERT_EQ(parseexpr(u.get(), "tabbed", nullptr, nullptr), status_ok);
  testing::internal::CaptureStdout();
  int walk = walkconforms(d, u.get());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(walk, -1);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(quietskips, 0);
  freedimensions(d);
  std::vector<const char *> haves = {"m", "1"};
  std::string off = listings(haves, 0);
  std::string on = listings(haves, 1);
  EXPECT_EQ(off, on);
  EXPECT_NE(on.find("skipping invalid"), std::string::npos);
}

TEST_F(Dimension, FixtureListingsPrintTheSameWithTheWalk)
{
  std::vector<const char *> haves = {"m", "m/s", "1", "s", "kg m"};
  for (int minus : {1, 0}) {
    settings.minus = minus;
    std::string off = listings(haves, 0);
    std::string on = listings(haves, 1);
    EXPECT_EQ(off, on);
    EXPECT_NE(on.find("tc"), std::string::npos);
  }
}
#endif

class BundledDimension : public testsupport::bundledsuite {
 protected:
  void SetUp() override { dropmemos(); }
};

#ifndef GORVA_NO_MEMO
// Every name of the tables, then random products, quotients, powers, sums
// and numbers of them (plural and prefixed forms too), against haves of
// several dimensions; the walk must answer for nearly all the names.
TEST_F(BundledDimension, WalkAgreesWithReductionOnNamesAndRandomTexts)
{
  std::vector<std::string> names = unitnames();
  std::vector<const char *> haves = {"m", "J",      "kg/m^3", "1/s", "mph",
                                     "1", "radian", "A s",    "bit", "K"};
  int answered = comparewalk(haves, names);
  EXPECT_GT(answered, static_cast<int>(haves.size() * names.size() * 9 / 10));

  std::sort(names.begin(), names.end());
  std::mt19937 rng(20261221);
  auto pick = [&]() -> const std::string & {
    return names[rng() % names.size()];
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; i++) {
    std::string t = pick();
    switch (rng() % 8) {
    case 0:
      t += "s";
      break;
    case 1:
      t = "k" + t;
      break;
    case 2:
      t += '^';
      t += std::to_string(rng() % 5);
      break;
    case 3:
      t += " / " + pick();
      break;
    case 4:
      t += " " + pick() + " " + pick();
      break;
    case 5:
      t += " + " + pick();
      break;
    case 6:
      t = (rng() % 2 ? "1e300 " : "1e-300 ") + t + " " + t;
      break;
    default:
      break;
    }
    texts.push_back(t);
  }
  comparewalk(haves, texts);
}

TEST_F(BundledDimension, ListingsPrintTheSameWithTheWalk)
{
  std::vector<const char *> haves = {"m",   "J", "kg/m^3", "mph",
                                     "1/s", "1", "radian", "W"};
  std::string off = listings(haves, 0);
  std::string on = listings(haves, 1);
  ASSERT_TRUE(off == on);
  EXPECT_GT(off.size(), 10000u);
}
#endif

}  // namespace
