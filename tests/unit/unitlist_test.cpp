// Unit-list texts: verifyunitlist must give every ';' back on every path
// and in every form, and replacealias must expand a list name into a
// growable buffer or a fresh string and leave other texts trimmed only.
// Loads tests/fixtures/lists/lists.gorva once; resets settings per test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/readunits.h"
#include "database/tables.h"
#include "driver/state.h"
#include "output/numformat.h"
#include "output/unitlist.h"
#include "support/status.h"
#include "support/support.h"
#include "testsupport.h"

namespace {

// Checks unit lists against one fixture database that is loaded once and shared by every test,
// while the settings are reset before each. The verify helper hands verifyunitlist a writable copy
// and compares it afterwards, so each validity check also proves the text was restored. Expected
// messages are read by capturing stdout, and the alias tests own the heap text that replacealias
// may exchange through its pointer.
class UnitList : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    ASSERT_EQ(testsupport::loadfixture(GORVA_FIXTURES "/lists/lists.gorva"),
              status_ok);
  }
  static void TearDownTestSuite() { testsupport::unloadfixture(); }
  void SetUp() override
  {
    // The reset comes first, since it would otherwise overwrite the interactive value set next.
    resetsettings();
    settings.interactive = 0;
  }
};

// verifyunitlist on a copy of text; the copy must come back unchanged.
int verify(const char *text, int column)
{
  std::string copy(text);
  int result = verifyunitlist(copy.data(), column);
  EXPECT_EQ(copy, text) << "column " << column;
  return result;
}

TEST_F(UnitList, VerifyGivesTheTextBackInEveryForm)
{
  // A valid flag of 1 expects a return of 0. One trailing ';' is accepted, but a leading or
  // doubled one is not, and a zero element fails in either position.
  struct {
    const char *text;
    int valid;
  } cases[] = {
      {"ft;in", 1},  {"ft;in;", 1}, {" ft ; in ", 1}, {"hr;min;sec", 1},
      {"ft;;in", 0}, {"ft;kg", 0},  {"ft;foo", 0},    {"ft;in;kg", 0},
      {";ft", 0},    {"ft;(", 0},   {"ft;0 in", 0},   {"0 ft;in", 0},
  };
  testing::internal::CaptureStdout();
  for (auto &c : cases)
    for (int column : {-2, -1, 0, 12})
      EXPECT_EQ(verify(c.text, column), c.valid ? 0 : 1)
          << c.text << " column " << column;
  // Ends the capture and drops its text; without this the next CaptureStdout would abort.
  testing::internal::GetCapturedStdout();
}

TEST_F(UnitList, SilentFormPrintsNothing)
{
  testing::internal::CaptureStdout();
  for (const char *text : {"ft;;in", "ft;kg", "ft;foo", "ft;("})
    verify(text, -2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(UnitList, CaretStandsUnderTheFaultyElement)
{
  testing::internal::CaptureStdout();
  // The caret's offset is the column plus the element's position: 4 + 3 gives seven blanks.
  verify("ft;;in", 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "       ^\nError: blank unit not allowed\n");
  testing::internal::CaptureStdout();
  verify("ft;in;kg", 0);
  std::string out = testing::internal::GetCapturedStdout();
  // rfind at position 0 tests only the prefix, leaving the rest of the message open.
  EXPECT_EQ(out.rfind("      ^\nconformability error\n", 0), 0u) << out;
}

TEST_F(UnitList, ReplaceAliasIntoGrowableBuffer)
{
  int capacity = 4;  // "hms" and its terminator: the list needs more
  char *buf = static_cast<char *>(allocmem(capacity, "(test)"));
  strcpy(buf, "hms");
  EXPECT_EQ(replacealias(&buf, &capacity), 0);
  EXPECT_STREQ(buf, "hr;min;sec");
  // "hr;min;sec" takes 10 characters plus the terminator.
  EXPECT_GE(capacity, 11);
  free(buf);
}

TEST_F(UnitList, ReplaceAliasWithoutCapacity)
{
  char *text = dupstr("  ftin  ", nullptr);
  EXPECT_EQ(replacealias(&text, nullptr), 0);
  EXPECT_STREQ(text, "ft;in");
  free(text);

  text = dupstr("  meter ", nullptr);
  EXPECT_EQ(replacealias(&text, nullptr), 0);
  EXPECT_STREQ(text, "meter");
  free(text);

  char *none = nullptr;
  EXPECT_EQ(replacealias(&none, nullptr), 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(UnitList, ReplaceAliasRefusesAFaultyList)
{
  char *text = dupstr("badlist", nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(replacealias(&text, nullptr), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Unit list definition contains errors.\n");
  EXPECT_STREQ(text, "badlist");
  // The stored definition must have its ';' back even after the failed check.
  EXPECT_STREQ(findalias("badlist")->definition, "ft;kg");
  free(text);
}

}  // namespace
