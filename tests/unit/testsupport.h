// Helpers shared by the unit tests: an error stream whose text a test can
// read, and the loading of a fixture database into clean tables.
// Touches the tables, the settings and the number format (all reset here).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "algebra/memo.h"
#include "algebra/reduce.h"
#include "algebra/unitproduct.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/state.h"
#include "output/numformat.h"
#include "support/status.h"

namespace testsupport {

// A stream to hand to the creation operations and the reader as their
// error stream; text() is everything written to it so far.
struct errorstream {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  ~errorstream()
  {
    fclose(f);
    free(buf);
  }
  std::string text()
  {
    fflush(f);
    return std::string(buf, len);
  }
};

// The names of a list, nullname slots left out, joined by blanks.
inline std::string names(char *const *list)
{
  std::string s;
  for (; *list; list++) {
    if (*list == nullname)
      continue;
    if (!s.empty())
      s += ' ';
    s += *list;
  }
  return s;
}

// "num / den" with nullname slots left out; "" for a plain number.
inline std::string shape(const unitproduct &u)
{
  std::string n = names(u.numerator), d = names(u.denominator);
  return d.empty() ? n : n + " / " + d;
}

// Empties the tables and the reduction state, sets the default settings and
// number format, and reads one fixture database. Returns readunits' status.
inline int loadfixture(const char *path)
{
  resettables();
  resetreduce();
  resetsettings();
  resetnumformat();
  setnumformat();
  return readunits(path, stderr, nullptr, nullptr, nullptr, 0);
}

// Leaves nothing behind for the next test program's suite.
inline void unloadfixture()
{
  resettables();
  resetreduce();
}

// A suite over the fixture database T::fixture, read once for the suite;
// every test starts from a clean reduction state and default settings.
template <class T>
class fixturesuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(loadfixture(T::fixture), status_ok);
  }
  static void TearDownTestSuite() { unloadfixture(); }
  void SetUp() override
  {
    resetreduce();
    resetsettings();
  }
};

// A suite over the bundled database, read once for the suite. The memo is
// emptied and turned back on when the suite ends, whatever its tests did
// with it.
class bundledsuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(loadfixture(GORVA_DATA "/definitions.gorva"), status_ok);
  }
  static void TearDownTestSuite()
  {
    dropmemos();
    memoactive = 1;
    unloadfixture();
  }
};

}  // namespace testsupport
