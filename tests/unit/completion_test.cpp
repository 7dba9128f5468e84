// Tab completion over a small database: which names each context offers
// (first word, after "set ", in a comment, after a number, with a prefix),
// and that every setting name offered is one the set command accepts.
// Loads tests/fixtures/edit/edit.gorva once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/readunits.h"
#include "database/tables.h"
#include "driver/completion.h"
#include "driver/settings.h"
#include "driver/state.h"
#include "output/numformat.h"
#include "support/status.h"

namespace {

class Completion : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    resettables();
    resetsettings();
    resetnumformat();
    setnumformat();
    ASSERT_EQ(readunits(GORVA_FIXTURES "/edit/edit.gorva", stderr, nullptr,
                        nullptr, nullptr, 0),
              status_ok);
  }
  static void TearDownTestSuite() { resettables(); }
};

// The matches for the text before the cursor, the word cut where the line
// editor cuts it (at the last break character).
std::string complete(const std::string &before)
{
  size_t start = before.find_last_of(completionbreaks);
  start = start == std::string::npos ? 0 : start + 1;
  std::vector<std::string> matches;
  completeinput(before.c_str(), static_cast<int>(start),
                static_cast<int>(before.size()), &matches);
  std::string joined;
  for (const std::string &m : matches)
    joined += (joined.empty() ? "" : " ") + m;
  return joined;
}

TEST_F(Completion, OffersTheNamesOfEachContext)
{
  struct {
    const char *before;
    const char *expected;
  } cases[] = {
      // Units, the unit list and commands at the start of a line.
      {"f", "foot fortnight ft ftin"},
      {"fo", "foot fortnight"},
      {"se", "search second set"},
      {"q", "quit"},
      // Not the first word: no commands.
      {"3 se", "second"},
      {"help fo", "foot fortnight"},
      {"  fo", "foot fortnight"},
      // Functions, tables and built-in functions.
      {"te", "tempF"},
      {"2 ta", "tabler tan tanh"},
      {"~te", "tempF"},
      {"sin", "sin sinh"},
      // After an operator or a parenthesis.
      {"foot/fort", "fortnight"},
      {"sqrt(in", "inch"},
      // A prefix followed by a unit, only when no unit begins with the word.
      {"3 kilom", "kilometer"},
      {"km", "kmeter"},
      {"ki", "kinch"},
      // A prefix alone completes to nothing, not to itself before every unit.
      {"kilo", ""},
      {"3 k", ""},
      // A number written against a name stays in front.
      {"3kilom", "3kilometer"},
      {"2.5fo", "2.5foot 2.5fortnight"},
      {"3", ""},
      // The setting names after "set", nothing after them.
      {"set d", "digits"},
      {"set  e", "exponential"},
      {"set s", "showfactor strict"},
      {"set digits=", ""},
      {"set digits 4", ""},
      {"setfo", ""},
      // Inside a comment.
      {"3 ft # fo", ""},
      {"nothing", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(complete(c.before), c.expected)
        << "before the cursor: '" << c.before << "'";
}

TEST_F(Completion, EmptyWordAtTheStartOffersCommandsAndEveryName)
{
  std::string all = complete("");
  for (const char *name : {"exit", "help", "quit", "search", "set", "meter",
                           "inch", "tempF", "tabler", "ftin", "sqrt"})
    EXPECT_NE((" " + all + " ").find(std::string(" ") + name + " "),
              std::string::npos)
        << name;
  EXPECT_EQ(all.find('?'), std::string::npos);
}

TEST_F(Completion, EverySettingNameIsAcceptedByTheSetCommand)
{
  std::vector<std::string> names;
  completeinput("set ", 4, 4, &names);
  ASSERT_EQ(names.size(), 12u);
  for (const std::string &name : names) {
    std::string command = "set " + name;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = issetting(command.data(), nullptr, &prompts);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1) << command << ": " << err;
    EXPECT_NE(out.find(name), std::string::npos) << command;
  }
  resetsettings();
  resetnumformat();
  setnumformat();
}

}  // namespace
