// Tests of the platform layer's pure rules that both builds share: the
// Windows command-line quoting of the help command's pager arguments and
// the Windows UTF-8 decision. (The services themselves are tested end to
// end, under Wine for the Windows build: tests/windows.)
#include <gtest/gtest.h>

#include <string>

#include "platform/locale.h"
#include "platform/pager.h"

namespace {

// The C runtime's splitting of a command line into arguments (the rules
// that appendwindowsargument writes for): blanks separate arguments outside
// quotes; 2n backslashes before a quote give n and the quote toggles
// quoting; 2n+1 give n and a literal quote; other backslashes are literal.
std::vector<std::string> splitwindowsline(const std::string &line)
{
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      i++;
    if (i == line.size())
      break;
    std::string arg;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'));
         i++) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        backslashes++;
        i++;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2)
          arg += '"';
        else
          quoted = !quoted;
      } else {
        arg.append(backslashes, '\\');
        if (i == line.size())
          break;
        if (!quoted && (line[i] == ' ' || line[i] == '\t'))
          break;
        arg += line[i];
      }
    }
    args.push_back(arg);
  }
  return args;
}

TEST(WindowsArgument, QuotedSoThatTheRuntimeSplitsItBack)
{
  struct {
    const char *arg;
    const char *quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\dir\\file.gorva", "\"C:\\dir\\file.gorva\""},
      {"dir\\", "\"dir\\\\\""},      // before the closing quote
      {"a\\\"b", "\"a\\\\\\\"b\""},  // a backslash before a quote
      {"x & y | z ^ %PATH% !v!", "\"x & y | z ^ %PATH% !v!\""},
      {"\" & calc & \"", "\"\\\" & calc & \\\"\""},
  };
  for (const auto &c : cases) {
    std::string line;
    appendwindowsargument(&line, c.arg);
    EXPECT_EQ(line, c.quoted) << c.arg;
    std::vector<std::string> back = splitwindowsline(line);
    ASSERT_EQ(back.size(), 1u) << line;
    EXPECT_EQ(back[0], c.arg) << line;
  }
}

TEST(WindowsArgument, SeveralArgumentsStaySeparate)
{
  std::string line = "\"C:\\Program Files\\pager.exe\" -r";
  appendwindowsargument(&line, "+12");
  appendwindowsargument(&line, "my \"odd\" file\\");
  EXPECT_EQ(splitwindowsline(line),
            (std::vector<std::string>{"C:\\Program Files\\pager.exe", "-r",
                                      "+12", "my \"odd\" file\\"}));
}

TEST(WindowsUtf8, OnlyWindowsTerminalWithBothCodePagesAt65001)
{
  EXPECT_EQ(windowsutf8("{id}", 65001, 65001), 1);
  EXPECT_EQ(windowsutf8("", 65001, 65001), 1);  // set, even if empty
  EXPECT_EQ(windowsutf8(nullptr, 65001, 65001), 0);
  EXPECT_EQ(windowsutf8("{id}", 437, 65001), 0);
  EXPECT_EQ(windowsutf8("{id}", 65001, 1252), 0);
  EXPECT_EQ(windowsutf8("{id}", 0, 0), 0);  // no console at all
}

}  // namespace
