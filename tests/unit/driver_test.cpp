// The input line reader: lines taken straight from the stream's buffer
// against the general reader, on random inputs of the bytes and layouts
// that each treats with care (NUL, CR, joins, comments, controls, UTF-8,
// lines longer than the buffer), with the stream's buffer cut small so that
// lines fall on its edges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "database/nameindex.h"
#include "driver/input.h"
#include "support/state.h"

namespace {

// Everything a caller of the reader can see: each line's pieces and status
// in order, and what was written to standard output.
struct readresult {
  std::vector<std::string> lines;
  std::string output;
};

// Reads input to its end with nextinputline, standard input and output
// swapped for memory streams; the stream's buffer holds bufsize bytes.
readresult readall(const std::string &input, size_t bufsize, int buffered)
{
  readresult r;
  std::string text = input.empty() ? std::string("\n") : input;
  FILE *in = fmemopen(text.data(), text.size(), "r");
  EXPECT_NE(in, nullptr);
  std::vector<char> buffer(bufsize);
  setvbuf(in, buffer.data(), _IOFBF, bufsize);
  char *captured = nullptr;
  size_t capturedsize = 0;
  FILE *out = open_memstream(&captured, &capturedsize);
  FILE *savedin = stdin, *savedout = stdout;
  stdin = in;
  stdout = out;
  bufferedlines = buffered;
  inputline line = {};
  while (nextinputline(&line, "P> ")) {
    // The loop hashes the input with this length instead of its terminator.
    EXPECT_EQ(line.length, strlen(line.input));
    std::string record = line.input;
    record += '|';
    record += line.comment ? line.comment : "(none)";
    record += '|' + std::to_string(line.leadblanks);
    // The text the caret code measures, up to the input's terminator.
    record += '|' + std::to_string(line.input - line.buf);
    r.lines.push_back(record);
  }
  bufferedlines = 1;
  stdin = savedin;
  stdout = savedout;
  fclose(out);
  r.output.assign(captured, capturedsize);
  free(captured);
  free(line.buf);
  fclose(in);
  return r;
}

class InputReader : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // An interactive run at a terminal would read through the line editor.
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
      GTEST_SKIP() << "standard input and output are a terminal";
    resetsettings();
    startup.utf8active = 1;
  }
};

TEST_F(InputReader, BufferedLinesReadAsTheGeneralReaderReadsThem)
{
  std::vector<std::string> pieces = {
      "3 ft", "m",    "kWh",      " ",        "  ",           "\t",
      "#",    "# x ", "\\",       "\\\n",     "\n",           "\n",
      "\n",   "\r",   "\r\n",     "\\\r\n",   "\x7f",         "\x01",
      "\xff", "\xc3", "\xc3\xa9", "\xc2\xb7", "\xe2\x88\x92", "60 mph"};
  pieces.push_back(std::string(1, '\0'));
  // Longer than the first buffer of a line (100 bytes), and than its
  // second.
  pieces.push_back(std::string(90, 'x'));
  pieces.push_back(std::string(140, 'y'));
  pieces.push_back(std::string(260, ' '));
  std::mt19937 random(19);
  const size_t bufsizes[] = {1, 2, 7, 16, 64, 100, 4096};
  for (int round = 0; round < 20000; round++) {
    std::string input;
    int n = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < n; k++)
      input += pieces[random() % pieces.size()];
    if (random() % 4 == 0)
      input += '\n';
    size_t bufsize = bufsizes[random() % (sizeof bufsizes / sizeof *bufsizes)];
    readresult general = readall(input, bufsize, 0);
    readresult buffered = readall(input, bufsize, 1);
    ASSERT_EQ(buffered.lines, general.lines)
        << "round " << round << ", buffer " << bufsize;
    ASSERT_EQ(buffered.output, general.output)
        << "round " << round << ", buffer " << bufsize;
  }
}

TEST_F(InputReader, PlainLinesAndTheirPieces)
{
  // The cases the buffered reader takes itself, read once through each.
  const std::string input =
      "  3 ft  # a note\n"
      "m\n"
      "\n"
      "#only\n"
      "a\tb\x7f\n"
      "  \xc3\xa9t\xc3\xa9  \n";
  readresult general = readall(input, 4096, 0);
  readresult buffered = readall(input, 4096, 1);
  const std::vector<std::string> expected = {
      "3 ft| a note |2|2", "m|(none)|0|0",   "|(none)|1|1",
      "|only |0|0",        "a b|(none)|0|0", "\xc3\xa9t\xc3\xa9|(none)|2|2"};
  EXPECT_EQ(buffered.lines, expected);
  EXPECT_EQ(general.lines, expected);
  EXPECT_EQ(buffered.output, "P> P> P> P> P> P> P> ");
}

TEST_F(InputReader, ALineOverTheLimitIsReportedEitherWay)
{
  std::string input = "km\n" + std::string(17 * 1024 * 1024, 'z') + "\nm\n";
  for (int buffered : {0, 1}) {
    readresult r = readall(input, 4096, buffered);
    EXPECT_EQ(r.lines,
              (std::vector<std::string>{"km|(none)|0|0", "m|(none)|0|0"}));
    EXPECT_EQ(r.output, "P> P> Error: line too long\nP> P> ");
  }
}

TEST(NameHash, OfAKnownLengthIsTheNameHashOfTheText)
{
  // Every length around the four-byte steps, bytes of both signs.
  std::mt19937 random(23);
  for (int round = 0; round < 20000; round++) {
    std::string s(random() % 41, 'a');
    for (char &c : s)
      c = static_cast<char>(1 + random() % 255);
    ASSERT_EQ(namehash(s.data(), s.size()), namehash(s.c_str())) << round;
  }
  EXPECT_EQ(namehash("", 0), 0u);
}

}  // namespace
