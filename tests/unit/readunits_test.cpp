// Tests of the definitions file reader: logical lines, directives and their
// blocks, includes, counts, and robustness against long lines and arbitrary
// bytes. Uses the fixtures in tests/fixtures/reader and files written to a
// temporary folder; every test starts from empty tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/linesource.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/state.h"
#include "support/status.h"
#include "support/text.h"
#include "testsupport.h"

namespace {

const std::string fixtures = std::string(GORVA_FIXTURES) + "/reader/";

using testsupport::errorstream;

// The lines written through the tee writers, read back from the log file.
struct logcapture {
  FILE *saved = startup.logfile;
  logcapture() { startup.logfile = tmpfile(); }
  ~logcapture()
  {
    fclose(startup.logfile);
    startup.logfile = saved;
  }
  std::string text()
  {
    fflush(startup.logfile);
    rewind(startup.logfile);
    std::string s;
    for (int c; (c = getc(startup.logfile)) != EOF;)
      s += static_cast<char>(c);
    return s;
  }
};

char localeenus[] = "en_US";

class Reader : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resettables();
    resetsettings();
    startup.progname = nullptr;
    startup.utf8active = 0;
    startup.localename = localeenus;
    char pattern[] = "/tmp/gorva-reader-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override
  {
    resettables();
    startup.utf8active = 0;
    startup.localename = nullptr;
    free(startup.promptstart);
    startup.promptstart = nullptr;
    std::filesystem::remove_all(dir);
  }

  std::string write(const std::string &name, const std::string &content)
  {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  int read(const std::string &path, FILE *err)
  {
    units = prefixes = functions = 0;
    return readunits(path.c_str(), err, &units, &prefixes, &functions, 0);
  }

  std::string dir;
  int units = 0, prefixes = 0, functions = 0;
};

TEST_F(Reader, DefinitionLines)
{
  settings.checkmode = 1;  // '+m' must still be silent
  std::string path = fixtures + "definitions.gorva";
  errorstream err;
  EXPECT_EQ(read(path, err.f), status_file_errors);
  EXPECT_EQ(err.text(),
            "gorva: unit 'bad2' on line 15 of '" + path +
                "' ignored.  Unit name ends with a digit other than 0 or 1 "
                "without preceding '_'\n"
                "gorva: expecting name of unit to redefine after '+' at line "
                "16 of '" +
                path +
                "'\n"
                "gorva: expecting prefix name before '-' at line 17 of '" +
                path +
                "'\n"
                "gorva: unit 'lonely' lacks a definition at line 18 of '" +
                path + "'\n");
  EXPECT_EQ(units, 6);  // the redefinition of m is not counted
  EXPECT_EQ(prefixes, 2);
  EXPECT_EQ(functions, 2);
  ASSERT_NE(findunit("m"), nullptr);
  EXPECT_STREQ(findunit("m")->definition, "meter");
  EXPECT_EQ(findunit("m")->line, 10);
  EXPECT_STREQ(findunit("m")->file, path.c_str());
  EXPECT_EQ(findunit("m")->file, findunit("meter")->file);  // one shared copy
  EXPECT_STREQ(findunit("spaced")->definition, "1   2");
  EXPECT_STREQ(findunit("joined")->definition, "1 2");
  EXPECT_EQ(findunit("joined")->line, 12);
  EXPECT_STREQ(findunit("slash")->definition, "a\\b");
  EXPECT_STREQ(findunit("hms")->definition, "hr;min;s");
  EXPECT_STREQ(findprefix("kilometer")->name, "kilo");
  ASSERT_NE(findfunction("tempK"), nullptr);
  EXPECT_STREQ(findfunction("tempK")->inverse.definition, "tempK/K");
  ASSERT_NE(findfunction("curve"), nullptr);
  EXPECT_EQ(findfunction("curve")->tablesize, 2);
}

TEST_F(Reader, CountsAddUp)
{
  std::string path = fixtures + "definitions.gorva";
  units = 10;
  EXPECT_EQ(readunits(path.c_str(), nullptr, &units, nullptr, nullptr, 0),
            status_file_errors);
  EXPECT_EQ(units, 16);
}

TEST_F(Reader, ByteOrderMarkOnFirstLineOnly)
{
  EXPECT_EQ(read(fixtures + "bom.gorva", nullptr), status_ok);
  EXPECT_NE(findunit("\xEF\xBB\xBFx"), nullptr);
  EXPECT_EQ(findunit("x"), nullptr);
  EXPECT_EQ(units, 1);
}

TEST_F(Reader, Blocks)
{
  setenv("GORVA_TEST_V", "b", 1);
  for (int utf8 = 0; utf8 <= 1; utf8++) {
    SCOPED_TRACE(utf8);
    resettables();
    startup.utf8active = utf8;
    errorstream err;
    EXPECT_EQ(read(fixtures + "blocks.gorva", err.f), status_ok);
    EXPECT_EQ(err.text(), "");
    for (const char *name : {"inab", "notx", "inlocale", "after"})
      EXPECT_NE(findunit(name), nullptr) << name;
    for (const char *name : {"incd", "notb", "otherlocale"})
      EXPECT_EQ(findunit(name), nullptr) << name;
    EXPECT_EQ(findunit("inutfblock") != nullptr, utf8 == 1);
  }
  unsetenv("GORVA_TEST_V");
}

TEST_F(Reader, BlockAndDirectiveFaults)
{
  unsetenv("GORVA_TEST_UNSET");
  setenv("GORVA_TEST_V", "b", 1);
  std::string path = fixtures + "blockerrors.gorva";
  std::string p = "'" + path + "'";
  errorstream err;
  EXPECT_EQ(read(path, err.f), status_file_errors);
  EXPECT_EQ(err.text(),
            "gorva: environment variable GORVA_TEST_UNSET not set at line 2 "
            "of " +
                p +
                "\n"
                "gorva: nested var statements not allowed, line 4 of " +
                p +
                "\n"
                "gorva: unmatched !endvar on line 7 of " +
                p +
                "\n"
                "gorva: unmatched !endlocale on line 8 of " +
                p +
                "\n"
                "gorva: unmatched !endutf8 on line 9 of " +
                p +
                "\n"
                "gorva: nested locales not allowed, line 11 of " +
                p +
                "\n"
                "gorva: nested utf8 not allowed, line 14 of " +
                p +
                "\n"
                "gorva: no variable name specified on line 16 of " +
                p +
                "\n"
                "gorva: no value specified on line 17 of " +
                p +
                "\n"
                "gorva: no value specified on line 18 of " +
                p +
                "\n"
                "gorva: no locale specified on line 19 of " +
                p +
                "\n"
                "gorva: error in derar file " +
                p +
                " line 20\n"
                "gorva: error in derar file " +
                p +
                " line 21\n"
                "gorva: no value specified on line 22 of " +
                p +
                "\n"
                "gorva: no variable name specified on line 23 of " +
                p +
                "\n"
                "gorva: error in derar file " +
                p +
                " line 24\n"
                "gorva: error in derar file " +
                p +
                " line 25\n"
                "gorva: unit list missing ';' on line 26 of " +
                p +
                "\n"
                "gorva: missing include filename on line 27 of " +
                p + "\n");
  EXPECT_EQ(findunit("skipped"), nullptr);
  EXPECT_NE(findunit("read"), nullptr);
  EXPECT_EQ(getenvvalue("GORVA_TEST_NEVER"), nullptr);
  EXPECT_EQ(aliaslist, nullptr);
  unsetenv("GORVA_TEST_V");
}

TEST_F(Reader, MessagePromptSetAndUnitList)
{
  setenv("GORVA_TEST_KEEP", "keep", 1);
  unsetenv("GORVA_TEST_SET");
  {
    logcapture log;
    EXPECT_EQ(read(fixtures + "directives.gorva", nullptr), status_ok);
    EXPECT_EQ(log.text(), "hello \n\n");
  }
  ASSERT_NE(startup.promptstart, nullptr);
  EXPECT_STREQ(startup.promptstart, "Metric ");  // the line end became a blank
  ASSERT_NE(getenvvalue("GORVA_TEST_SET"), nullptr);
  EXPECT_STREQ(getenvvalue("GORVA_TEST_SET"), "fromfile");
  EXPECT_STREQ(getenvvalue("GORVA_TEST_KEEP"), "keep");
  // The file's variable is the database's own: the process environment,
  // which children inherit, does not hold it.
  EXPECT_EQ(getenv("GORVA_TEST_SET"), nullptr);
  ASSERT_NE(findalias("ftin"), nullptr);
  EXPECT_STREQ(findalias("ftin")->definition, "ft;in");

  settings.quiet = 1;
  logcapture log;
  EXPECT_EQ(read(fixtures + "directives.gorva", nullptr), status_ok);
  EXPECT_EQ(log.text(), "");
  unsetenv("GORVA_TEST_KEEP");
  resetenvvalues();
}

TEST_F(Reader, SetEnvValue)
{
  // A database variable: set once unless overwritten, seen by getenvvalue
  // before the environment, never put into the environment.
  unsetenv("GORVA_TEST_SETENV");
  resetenvvalues();
  EXPECT_EQ(setenvvalue("GORVA_TEST_SETENV", "one", 0), 0);
  EXPECT_STREQ(getenvvalue("GORVA_TEST_SETENV"), "one");
  EXPECT_EQ(setenvvalue("GORVA_TEST_SETENV", "two", 0), 0);
  EXPECT_STREQ(getenvvalue("GORVA_TEST_SETENV"), "one");
  EXPECT_EQ(setenvvalue("GORVA_TEST_SETENV", "three", 1), 0);
  EXPECT_STREQ(getenvvalue("GORVA_TEST_SETENV"), "three");
  EXPECT_EQ(getenv("GORVA_TEST_SETENV"), nullptr);
  resetenvvalues();
  EXPECT_EQ(getenvvalue("GORVA_TEST_SETENV"), nullptr);

  // A variable of the environment is seen, and kept, unless overwritten.
  setenv("GORVA_TEST_SETENV", "outside", 1);
  EXPECT_EQ(setenvvalue("GORVA_TEST_SETENV", "inside", 0), 0);
  EXPECT_STREQ(getenvvalue("GORVA_TEST_SETENV"), "outside");
  EXPECT_EQ(setenvvalue("GORVA_TEST_SETENV", "inside", 1), 0);
  EXPECT_STREQ(getenvvalue("GORVA_TEST_SETENV"), "inside");
  EXPECT_STREQ(getenv("GORVA_TEST_SETENV"), "outside");
  unsetenv("GORVA_TEST_SETENV");
  resetenvvalues();
}

TEST_F(Reader, IncludesRelativeToTheIncluder)
{
  std::string path = fixtures + "include_main.gorva";
  errorstream err;
  EXPECT_EQ(read(path, err.f), status_file_errors);
  EXPECT_EQ(err.text(), "gorva: Unable to read derar file '" + fixtures +
                            "include_missing.gorva': No such file or "
                            "directory\n"
                            "gorva:   file was included at line 4 of file '" +
                            path + "'\n");
  for (const char *name : {"mainunit", "childunit", "grandchildunit"})
    EXPECT_NE(findunit(name), nullptr) << name;
  EXPECT_STREQ(findunit("grandchildunit")->file,
               (fixtures + "sub/include_grandchild.gorva").c_str());
  EXPECT_EQ(units, 3);
  EXPECT_EQ(prefixes, 1);
}

TEST_F(Reader, SelfIncludeStopsAtTheDepthLimit)
{
  std::string path = fixtures + "self_include.gorva";
  errorstream err;
  logcapture log;
  EXPECT_EQ(read(path, err.f), status_file_errors);
  EXPECT_EQ(err.text(), "gorva: max include depth of 5 exceeded in file '" +
                            path + "' line 3\n");
  std::string seven;
  for (int i = 0; i < 7; i++)
    seven += "read \n";  // the line end became a blank
  EXPECT_EQ(log.text(), seven);
  EXPECT_EQ(units, 1);
}

// A read that fails partway is no end of file: the lines before it come,
// then the error. A non-blocking pipe with nothing more in it fails with
// EAGAIN once its two lines are taken.
TEST(LineSource, ReadErrorEndsTheLinesAndIsKept)
{
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  ASSERT_EQ(::write(ends[1], "a 1\nb 2\n", 8), 8);
  {
    linesource lines(ends[0], 1);
    int count = 0;
    size_t length;
    EXPECT_STREQ(lines.next(&count, &length), "a 1\n");
    EXPECT_STREQ(lines.next(&count, &length), "b 2\n");
    EXPECT_EQ(lines.next(&count, &length), nullptr);
    EXPECT_EQ(lines.readerror(), EAGAIN);
  }
  close(ends[0]);
  close(ends[1]);
}

// The kernel refuses to read address 0 of the process's own memory with
// EIO: a regular file that cannot be read. The file counts as unreadable,
// alone and when included (the includer's later lines are still read).
TEST_F(Reader, ReadErrorMakesTheFileUnreadable)
{
  const std::string mem = "/proc/self/mem";
  if (access(mem.c_str(), R_OK) != 0)
    GTEST_SKIP() << mem << " is not readable here";
  errorstream err;
  EXPECT_EQ(read(mem, err.f), status_cannot_open);
  EXPECT_EQ(err.text(), "gorva: Unable to read derar file '" + mem +
                            "': Input/output error\n");

  std::string main = write("main.gorva", "a 1\n!include " + mem + "\nb 1\n");
  errorstream included;
  EXPECT_EQ(read(main, included.f), status_file_errors);
  EXPECT_EQ(included.text(), "gorva: Unable to read derar file '" + mem +
                                 "': Input/output error\n"
                                 "gorva:   file was included at line 2 of "
                                 "file '" +
                                 main + "'\n");
  EXPECT_NE(findunit("b"), nullptr);
}

TEST_F(Reader, IncludePathForms)
{
  // '\' separates folders like '/': main in "x\" includes x\sub.
  write("x\\sub.gorva", "# included\nsubunit 1\n");
  std::string main = write("x\\main.gorva", "!include sub.gorva\n");
  EXPECT_EQ(read(main, nullptr), status_ok);
  EXPECT_NE(findunit("subunit"), nullptr);

  // Absolute names, with or without a drive prefix, stand alone.
  std::string absolute = write("abs.gorva", "absunit 1\n");
  std::string other = write("other.gorva", "!include " + absolute +
                                               "\n!include \\nothere.gorva\n"
                                               "!include C:\\nothere.gorva\n");
  errorstream err;
  EXPECT_EQ(read(other, err.f), status_file_errors);
  EXPECT_NE(findunit("absunit"), nullptr);
  EXPECT_EQ(err.text(),
            "gorva: Unable to read derar file '\\nothere.gorva': No such file "
            "or directory\n"
            "gorva:   file was included at line 2 of file '" +
                other +
                "'\n"
                "gorva: Unable to read derar file 'C:\\nothere.gorva': No such "
                "file or directory\n"
                "gorva:   file was included at line 3 of file '" +
                other + "'\n");

  // A file named without a folder includes names unchanged.
  write("plain.gorva", "!include plainsub.gorva\n");
  write("plainsub.gorva", "plainunit 1\n");
  char *cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(read("plain.gorva", nullptr), status_ok);
  EXPECT_EQ(chdir(cwd), 0);
  free(cwd);
  EXPECT_NE(findunit("plainunit"), nullptr);
}

TEST_F(Reader, FilesThatCannotBeRead)
{
  errorstream err;
  EXPECT_EQ(read(dir, err.f), status_cannot_open);
  EXPECT_EQ(read(dir + "/none.gorva", err.f), status_cannot_open);
  EXPECT_EQ(err.text(), "gorva: Unable to read derar file '" + dir +
                            "': Is a directory\n"
                            "gorva: Unable to read derar file '" +
                            dir + "/none.gorva': No such file or directory\n");
  EXPECT_EQ(read(write("empty.gorva", ""), err.f), status_ok);
}

TEST_F(Reader, LongLines)
{
  // 250 bytes, counted as one line.
  std::string d250(245, '7');
  std::string path = write("long.gorva", "long " + d250 + "\nbad2 1\n");
  errorstream err;
  EXPECT_EQ(read(path, err.f), status_file_errors);
  EXPECT_STREQ(findunit("long")->definition, d250.c_str());
  EXPECT_NE(err.text().find("'bad2' on line 2 of"), std::string::npos)
      << err.text();

  // A megabyte, joined from two physical lines: the read buffer grows.
  resettables();
  std::string half(1 << 19, 'x');
  path = write("huge.gorva", "huge " + half + "\\\n" + half + "\nafter 1\n");
  EXPECT_EQ(read(path, nullptr), status_ok);
  ASSERT_NE(findunit("huge"), nullptr);
  EXPECT_EQ(strlen(findunit("huge")->definition), half.size() * 2);
  EXPECT_EQ(findunit("after")->line, 3);
}

TEST_F(Reader, BackslashAtBufferEdgeAndFileEnd)
{
  // A joined line whose backslash is its 99th byte (the edge of the
  // prompt reader's first buffer; the file reader joins it alike).
  std::string xs(96, 'x');
  std::string path = write("edge.gorva", "j " + xs + "\\\ny\nbad2 1\n");
  errorstream err;
  EXPECT_EQ(read(path, err.f), status_file_errors);
  ASSERT_NE(findunit("j"), nullptr);
  EXPECT_EQ(std::string(findunit("j")->definition), xs + "y");
  EXPECT_NE(err.text().find("on line 3 of"), std::string::npos) << err.text();

  // A last byte that is a backslash ends the file without a loop.
  resettables();
  EXPECT_EQ(read(write("end.gorva", "a 1\nz 2\\"), nullptr), status_ok);
  EXPECT_STREQ(findunit("z")->definition, "2");
  resettables();
  EXPECT_EQ(read(write("end2.gorva", "z 3 \\\n"), nullptr), status_ok);
  EXPECT_STREQ(findunit("z")->definition, "3");
  // CR LF line ends read as on the system that wrote them.
  resettables();
  EXPECT_EQ(read(write("crlf.gorva", "w 4 \\\r\n5\r\nv 6\r\n"), nullptr),
            status_ok);
  EXPECT_STREQ(findunit("w")->definition, "4 5");
  EXPECT_EQ(findunit("v")->line, 3);
}

// g++ 12 at -O3 reports an overlap that cannot happen in libstdc++'s inlined
// operator+ of a C string and a std::string (a false -Wrestrict); it is
// silenced for this test only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(Reader, LinesAcrossBlockEdges)
{
  // The file is read in 16 KiB blocks. A comment line of varying length
  // puts each byte of the records below in turn on the first block's last
  // byte: a CR apart from its LF, a backslash apart from its line end, a
  // '#' or a line end as the block's first byte.
  const std::string records =
      "a \\\r\n1\r\nb 2\r\nc 3 # note\r\nd\\\n 4\ne 5\n";
  const struct {
    const char *name;
    const char *definition;
    int line;
  } expected[] = {{"a", "1", 3},
                  {"b", "2", 4},
                  {"c", "3", 5},
                  {"d", "4", 7},
                  {"e", "5", 8}};
  for (size_t pad = 16300; pad < 16420; pad++) {
    resettables();
    std::string path =
        write("edges.gorva", "#" + std::string(pad, 'x') + "\n" + records);
    errorstream err;
    ASSERT_EQ(read(path, err.f), status_ok) << pad << ": " << err.text();
    EXPECT_EQ(units, 5) << pad;
    for (const auto &e : expected) {
      unitentry *u = findunit(e.name);
      ASSERT_NE(u, nullptr) << pad << " " << e.name;
      EXPECT_STREQ(u->definition, e.definition) << pad << " " << e.name;
      EXPECT_EQ(u->line, e.line) << pad << " " << e.name;
    }
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST_F(Reader, IncludeBorrowsTheIncludersBlock)
{
  // An included file reads through the block of the file that includes it,
  // which moves its file position back over what it had read ahead and
  // reads that again afterwards. The include falls at every place around
  // the first block's end, and the included file has a line longer than a
  // block (the borrowed block grows and goes back grown).
  write("inner.gorva", "ia 1\n" + std::string(20000, ' ') + "\nib 2\n");
  for (size_t pad = 16300; pad < 16420; pad += 3) {
    resettables();
    std::string outer = "#" + std::string(pad, 'x') + "\n" +
                        "a 1\n!include inner.gorva\nb 2\nc\\\n 3\n";
    for (int i = 0; i < 2000; i++)
      outer += "d_" + std::to_string(i) + " " + std::to_string(i) + "\n";
    std::string path = write("outer.gorva", outer);
    errorstream err;
    ASSERT_EQ(read(path, err.f), status_ok) << pad << ": " << err.text();
    EXPECT_EQ(units, 2005) << pad;
    const struct {
      const char *name;
      const char *definition;
      int line;
    } expected[] = {{"a", "1", 2},           {"ia", "1", 1}, {"ib", "2", 3},
                    {"b", "2", 4},           {"c", "3", 6},  {"d_0", "0", 7},
                    {"d_1999", "1999", 2006}};
    for (const auto &e : expected) {
      unitentry *u = findunit(e.name);
      ASSERT_NE(u, nullptr) << pad << " " << e.name;
      EXPECT_STREQ(u->definition, e.definition) << pad << " " << e.name;
      EXPECT_EQ(u->line, e.line) << pad << " " << e.name;
    }
  }
  // A file read whole in its first block: its end was seen before the
  // include, and what follows the include is read again all the same.
  resettables();
  std::string path = write("small.gorva", "a 1\n!include inner.gorva\nb 2\n");
  ASSERT_EQ(read(path, nullptr), status_ok);
  EXPECT_EQ(units, 4);
  ASSERT_NE(findunit("b"), nullptr);
  EXPECT_EQ(findunit("b")->line, 3);
}

TEST_F(Reader, ReadLogicalLineCounts)
{
  std::string path = write("lines.txt", "a\\\nb\\\nc\nd\n");
  FILE *f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[100];
  int lines = 0;
  ASSERT_NE(readlogicalline(buf, sizeof buf, f, &lines), nullptr);
  EXPECT_STREQ(buf, "abc\n");
  EXPECT_EQ(lines, 3);
  ASSERT_NE(readlogicalline(buf, sizeof buf, f, &lines), nullptr);
  EXPECT_STREQ(buf, "d\n");
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(readlogicalline(buf, sizeof buf, f, &lines), nullptr);
  fclose(f);
}

TEST_F(Reader, InvalidUtf8Lines)
{
  std::string path = write("bad.gorva", "# bad bytes\nbad \xFF 1\ngood 1\n");
  startup.utf8active = 1;
  errorstream err;
  EXPECT_EQ(read(path, err.f), status_file_errors);
  EXPECT_EQ(err.text(),
            "gorva: invalid/nonprinting UTF-8 on line 2 of '" + path + "'\n");
  EXPECT_EQ(findunit("bad"), nullptr);
  EXPECT_NE(findunit("good"), nullptr);
  // Without UTF-8 the bytes are ordinary text.
  resettables();
  startup.utf8active = 0;
  EXPECT_EQ(read(path, nullptr), status_ok);
  EXPECT_NE(findunit("bad"), nullptr);
}

TEST_F(Reader, Utf8CheckAsStrwidthSays)
{
  // The reader decodes a line only from its first byte of 0x80 and up to
  // its last; a line must be refused exactly when strwidth refuses the
  // whole text, on random definitions of valid sequences, overlong forms,
  // surrogates, code points past U+10FFFF, stray and cut sequences, ASCII,
  // a tab, and a comment that hides what follows it.
  const char *const pieces[] = {"a",
                                "  ",
                                "\t",
                                "# \xFF",
                                "\xC3\xA9",
                                "\xCE\xA9",
                                "\xE2\x84\xA6",
                                "\xF0\x9F\x98\x80",
                                "\xC0\xAF",
                                "\xE0\x80\xAF",
                                "\xED\xA0\x80",
                                "\xF4\x90\x80\x80",
                                "\xFF",
                                "\x80",
                                "\xC3",
                                "\xE2\x84",
                                "\xF0\x9F\x98",
                                "\xC2\xA0"};
  startup.utf8active = 1;
  std::mt19937 random(2028);
  std::string file;
  std::vector<bool> valid;
  for (int n = 0; n < 3000; n++) {
    std::string definition = "1";
    for (unsigned k = 1 + random() % 5; k > 0; k--)
      definition += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    definition += "2";
    std::string line = "v_";
    line += std::to_string(n);
    line += " ";
    line += definition;
    file += line;
    file += "\n";
    // What the reader's pass leaves for the check: the comment cut, the
    // tab blanked.
    std::string text = line.substr(0, line.find('#'));
    for (char &c : text)
      if (c == '\t')
        c = ' ';
    valid.push_back(strwidth(text.c_str()) != -1);
  }
  std::string path = write("utf8.gorva", file);
  errorstream err;
  read(path, err.f);
  int refused = 0;
  for (int n = 0; n < 3000; n++) {
    std::string name = "v_";
    name += std::to_string(n);
    EXPECT_EQ(findunit(name.c_str()) != nullptr, valid[n]) << name;
    refused += !valid[n];
  }
  EXPECT_GT(refused, 300);  // both outcomes were tried
  EXPECT_LT(refused, 2700);
}

TEST_F(Reader, RandomBytes)
{
  std::mt19937 random(12345);
  for (int round = 0; round < 8; round++) {
    std::string bytes(1 << 16, '\0');
    for (char &c : bytes) {
      unsigned r = random();
      // Some rounds favour the bytes that steer the reader.
      c = round % 2 ? "!\\\n #+-[]();,\0"[r % 15] : static_cast<char>(r);
    }
    // Half the rounds keep NUL bytes out of the first 4 KiB, where one
    // marks a binary file that is refused whole.
    if (round % 4 < 2)
      for (size_t i = 0; i < 4096; i++)
        if (bytes[i] == '\0')
          bytes[i] = '\x01';
    std::string path = write("random.gorva", bytes);
    resettables();
    startup.utf8active = round % 4 < 2;
    errorstream err;
    int st = read(path, err.f);
    if (bytes.find('\0') < 4096)
      EXPECT_EQ(st, status_cannot_open);
    else
      EXPECT_TRUE(st == status_ok || st == status_file_errors) << st;
  }
  free(startup.promptstart);
  startup.promptstart = nullptr;
}

// Everything the tables hold, walked in the order of the listings, with
// every field: what a read made of its files.
std::string dumptables()
{
  std::string s;
  char num[64];
  auto text = [&](const char *t) {
    s += t ? t : "(null)";
    s += '|';
  };
  auto number = [&](long long n) {
    s += std::to_string(n);
    s += '|';
  };
  auto bound = [&](const double *x) {
    if (!x)
      return text(nullptr);
    snprintf(num, sizeof num, "%a", *x);
    text(num);
  };
  auto type = [&](const functype &t) {
    text(t.param);
    text(t.definition);
    text(t.derar);
    bound(t.domainmin);
    bound(t.domainmax);
    number(t.domainminopen);
    number(t.domainmaxopen);
  };
  for (unitentry *bucket : unittable)
    for (unitentry *u = bucket; u; u = u->next) {
      s += "U ";
      text(u->name);
      text(u->definition);
      number(u->line);
      text(u->file);
      s += '\n';
    }
  for (prefixentry *bucket : prefixtable)
    for (prefixentry *p = bucket; p; p = p->next) {
      s += "P ";
      text(p->name);
      text(p->definition);
      number(p->line);
      s += '\n';
    }
  for (funcentry *bucket : functable)
    for (funcentry *f = bucket; f; f = f->next) {
      s += "F ";
      text(f->name);
      type(f->forward);
      type(f->inverse);
      for (int i = 0; f->table && i < f->tablesize; i++) {
        bound(&f->table[i].location);
        bound(&f->table[i].value);
      }
      text(f->tableunit);
      number(f->noerror);
      number(f->line);
      s += '\n';
    }
  for (aliasentry *a = aliaslist; a; a = a->next) {
    s += "L ";
    text(a->name);
    text(a->definition);
    number(a->line);
    s += '\n';
  }
  return s;
}

TEST_F(Reader, PlainLinesReadAsEveryOtherLine)
{
  // The line source hands most lines to the reader through takeplain,
  // which does in one scan what next() and the reader's pass over the line
  // do. Each file here is read both ways, in and out of check mode (which
  // reports redefinitions), with UTF-8 on and off, and as a one-shot run
  // (the unit index left unbuilt) and an interactive one (built as the
  // units come, the short way for plain names probing it), and must leave
  // the same tables, messages, counts and status: the bundled database,
  // and random files of the pieces that steer either way, long enough to
  // put every kind of line across a block edge.
  logcapture log;
  auto readboth = [&](const std::string &path) {
    for (int mode = 0; mode < 8; mode++) {
      settings.checkmode = mode & 1;
      startup.utf8active = (mode >> 1) & 1;
      settings.interactive = mode >> 2;
      std::string seen[2];
      for (int plain = 0; plain < 2; plain++) {
        plainlinesactive = plain;
        resettables();
        resetenvvalues();  // the set directive's variables live on
        size_t logged = log.text().size();
        errorstream err;
        int st = read(path, err.f);
        seen[plain] = std::to_string(st) + " " + std::to_string(units) + " " +
                      std::to_string(prefixes) + " " +
                      std::to_string(functions) + "\n" + err.text() +
                      dumptables() + log.text().substr(logged);
      }
      plainlinesactive = 1;
      settings.interactive = 0;
      ASSERT_EQ(seen[0], seen[1]) << path << " mode " << mode;
    }
  };
  readboth(GORVA_DATA "/definitions.gorva");

  const char *const names[] = {
      "m", "foot", "a_b", "+m", "+", "-", "kilo-", "f(x)", "g[m]", "_x", "x_",
      "x2", "2x", "sin", "quit", "a;b", "h(", "t[m", "u()", "+f(x)", "\xC3\xA9",
      "\xFF", "m\x01", "  m",
      // Around the reader's short way for plain lines: names of 16 and 17
      // bytes, with a refused or steering byte last or past the 16th, and
      // the bytes it sends the long way although the checks pass them.
      "abcdefghijklmnop", "abcdefghijklmnopq", "abcdefghijklmno_",
      "abcdefghijklmnop;", "abcdefghijklmno-", "abcdefghijklmnop(x)", "a.b",
      "a,b", "a}b", "a|b", "a~b", "a^b", "a)b", "a/b", "a_1.5", "m2_"};
  const char *const blanks[] = {
      " ",      "  ", "\t",
      "      ", "",   "                                        "};
  const char *const definitions[] = {"1",
                                     "12 inch",
                                     "!",
                                     "!dimensionless",
                                     "1|3 m",
                                     "x^2 ; sqrt(x)",
                                     "1 2, 3 4",
                                     "derar=[m;m] x",
                                     "a\\b",
                                     "",
                                     "  ",
                                     "kg m^2 / s^2",
                                     "2\xE2\x80\x93"
                                     "1",
                                     "3\xC3\x97"
                                     "4",
                                     "1\xC2\xA0"
                                     "2",
                                     "f(x)",
                                     "noerror 1 2",
                                     "domain=[0,1] x",
                                     "\xE2\x80\x8B"
                                     "1",
                                     "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 "
                                     "17 18 19 20 21 22"};
  const char *const tails[] = {"",     " ",  "   ", " # note", "#",
                               "# \\", "\\", "\r",  "\x7F"};
  const char *const ends[] = {"\n", "\n", "\n", "\n", "\r\n", "\\\n", "\\\r\n"};
  const char *const directives[] = {"!var GORVA_T a",
                                    "!varnot GORVA_T a",
                                    "!endvar",
                                    "!message hi ",
                                    "!utf8",
                                    "!endutf8",
                                    "!locale en_US",
                                    "!endlocale",
                                    "!set GORVA_T a",
                                    "!unitlist l m;foot",
                                    "!",
                                    "!prompt p ",
                                    "! endvar"};
  std::mt19937 random(2026);
  auto pick = [&](const auto &list) {
    return std::string(list[random() % (sizeof list / sizeof list[0])]);
  };
  for (int round = 0; round < 24; round++) {
    std::string file = "# head\n";
    while (file.size() < 40000) {
      // Appended piece by piece: operator+ on these texts draws a false
      // -Wrestrict from libstdc++ at -O3.
      unsigned kind = random() % 16;
      if (kind == 0) {
        file += pick(directives);
      } else if (kind == 1) {
        file += '#';
        file.append(random() % 40, 'c');
      } else if (kind == 2 && file.size() > binaryprobe) {
        file += "n";  // a NUL byte, blanked like a control character
        file += '\0';
        file += " 1";
      } else if (kind != 3) {
        file += pick(names);
        file += pick(blanks);
        file += pick(definitions);
        file += pick(tails);
      }
      file += pick(ends);
    }
    std::string name = "plain";
    name += std::to_string(round);
    name += ".gorva";
    readboth(write(name, file));
  }
  // Names of every length up to 17 bytes, of bytes of both signs (the
  // short way hashes 16 at once): each bucket must hold what it holds when
  // the names are hashed byte by byte, and a name must be found again.
  const char *const pieces[] = {"a",
                                "Z",
                                "q",
                                "_",
                                "0",
                                "1",
                                "7",
                                "e",
                                "\xC3\xA9",
                                "\xCE\xA9",
                                "\xE2\x84\xAB",
                                "s"};
  for (int round = 0; round < 8; round++) {
    std::string file;
    std::vector<std::string> seen;
    for (int i = 0; i < 3000; i++) {
      std::string name;
      if (!seen.empty() && random() % 8 == 0) {
        name = seen[random() % seen.size()];
      } else {
        size_t length = 1 + random() % 17;
        while (name.size() < length)
          name += pick(pieces);
        seen.push_back(name);
      }
      file += name;
      file += pick(blanks);
      file += pick(definitions);
      file += "\n";
    }
    std::string name = "short";
    name += std::to_string(round);
    name += ".gorva";
    readboth(write(name, file));
  }
  free(startup.promptstart);
  startup.promptstart = nullptr;
}

TEST_F(Reader, ReplaceChars)
{
  const char *cases[][2] = {
      {"3\xC3\x97"
       "4\xC3\x97"
       "5",
       "3*4*5"},
      {"a\xE2\x80\x93"
       "b\xE2\x88\x92"
       "c\xE2\x80\x92"
       "d",
       "a-b-c-d"},
      {"m\xC2\xB7s\xE2\x8B\x85"
       "A\xE2\xA8\x89"
       "B",
       "m*s*A*B"},
      {"1\xC3\xB7"
       "2\xE2\x88\x95"
       "3\xE2\x81\x84"
       "4",
       "1/2/3|4"},
      {"1\xC2\xA0"
       "2\xE2\x80\x89"
       "3\xE2\x80\xAF"
       "4\xE3\x80\x80"
       "5",
       "1 2 3 4 5"},
      {"\xE1\x9A\x80x\xE2\x80\x80y\xE2\x80\x8A"
       "z\xE2\x81\x9F",
       " x y z "},
      {"a\xE2\x80\x8B"
       "b\xE2\x80\x8C"
       "c\xE2\x80\x8B",
       "abc"},
      {"plain text", "plain text"},
      {"\xC3\x85ngstr\xC3\xB6m", "\xC3\x85ngstr\xC3\xB6m"},
  };
  for (auto &c : cases) {
    std::string s = c[0];
    replacechars(s.data());
    EXPECT_STREQ(s.c_str(), c[1]) << c[1];
  }
}

TEST_F(Reader, ReplaceCharsAsTheTableSays)
{
  // replacechars skips the search for every sequence whose first two bytes
  // the text does not hold, looking 16 bytes at a time; here it must give
  // what replacing each sequence in table order does, on random texts of
  // the sequences, their first bytes alone, other UTF-8 and ASCII, at every
  // place around a 16-byte step.
  const std::pair<const char *, const char *> table[] = {
      {"\xE2\x80\x92", "-"}, {"\xE2\x80\x93", "-"}, {"\xE2\x88\x92", "-"},
      {"\xC3\x97", "*"},     {"\xE2\xA8\x89", "*"}, {"\xC2\xB7", "*"},
      {"\xE2\x8B\x85", "*"}, {"\xC3\xB7", "/"},     {"\xE2\x88\x95", "/"},
      {"\xE2\x81\x84", "|"}, {"\xC2\xA0", " "},     {"\xE1\x9A\x80", " "},
      {"\xE2\x80\x80", " "}, {"\xE2\x80\x81", " "}, {"\xE2\x80\x82", " "},
      {"\xE2\x80\x83", " "}, {"\xE2\x80\x84", " "}, {"\xE2\x80\x85", " "},
      {"\xE2\x80\x86", " "}, {"\xE2\x80\x87", " "}, {"\xE2\x80\x88", " "},
      {"\xE2\x80\x89", " "}, {"\xE2\x80\x8A", " "}, {"\xE2\x80\xAF", " "},
      {"\xE2\x81\x9F", " "}, {"\xE3\x80\x80", " "}, {"\xE2\x80\x8B", ""},
      {"\xE2\x80\x8C", ""}};
  const char *const others[] = {
      "a",    " ",    "m2",       "\xC3\x85", "\xCE\xBC", "\xE2\x84\xA6",
      "\xC2", "\xE2", "\xE2\x80", "\xE2\x88", "\xFF",     "\xC1\xB7"};
  std::mt19937 random(2027);
  for (int round = 0; round < 20000; round++) {
    std::string text;
    for (unsigned k = random() % 12; k > 0; k--) {
      unsigned pick = random() % 3;
      if (pick == 0)
        text += table[random() % 28].first;
      else if (pick == 1)
        text += others[random() % 12];
      else
        text.append(random() % 17, 'x');
    }
    std::string expected = text;
    for (const auto &[sequence, by] : table)
      for (size_t at = 0;
           (at = expected.find(sequence, at)) != std::string::npos;
           at += strlen(by))
        expected.replace(at, strlen(sequence), by);
    std::string s = text;
    replacechars(s.data());
    ASSERT_STREQ(s.c_str(), expected.c_str()) << text;
  }
}

TEST_F(Reader, ReplacedSequencesInADefinitionsFile)
{
  // The reader calls replacechars only for a line whose pairs of a lead
  // byte and the next byte meet the table's: every sequence of the table,
  // alone, after other UTF-8, before a comment or a tab, must still be
  // replaced, and a line of other symbols left as it is.
  const char *const sequences[] = {
      "\xE2\x80\x92", "\xE2\x80\x93", "\xE2\x88\x92", "\xC3\x97",
      "\xE2\xA8\x89", "\xC2\xB7",     "\xE2\x8B\x85", "\xC3\xB7",
      "\xE2\x88\x95", "\xE2\x81\x84", "\xC2\xA0",     "\xE1\x9A\x80",
      "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
      "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xAF",
      "\xE2\x81\x9F", "\xE3\x80\x80", "\xE2\x80\x8B", "\xE2\x80\x8C",
      "\xCE\xA9",     "\xE2\x84\xA6", "\xC2\xB5",     "\xE2\x80\xB2"};
  const char *const before[] = {"", "\xCE\xBC", "\xC3\x85 "};
  const char *const after[] = {"", " # \xE2\x80\x93", "\t", "\xCF\x80"};
  startup.utf8active = 1;
  std::string file;
  std::vector<std::string> expected;
  int n = 0;
  for (const char *sequence : sequences)
    for (const char *b : before)
      for (const char *a : after) {
        std::string definition = "2";
        definition += b;
        definition += sequence;
        definition += "3";
        std::string line = "u_";
        line += std::to_string(n++);
        line += "  ";
        line += definition;
        line += a;
        line += "\n";
        file += line;
        if (*a == '\t')
          definition += ' ';  // the tab is blanked, then trimmed
        replacechars(definition.data());
        definition.resize(strlen(definition.c_str()));
        while (!definition.empty() && definition.back() == ' ')
          definition.pop_back();
        if (*a && *a != ' ' && *a != '\t')
          definition += a;
        expected.push_back(definition);
      }
  std::string path = write("replaced.gorva", file);
  errorstream err;
  ASSERT_EQ(read(path, err.f), status_ok) << err.text();
  for (int i = 0; i < n; i++) {
    std::string name = "u_";
    name += std::to_string(i);
    unitentry *u = findunit(name.c_str());
    ASSERT_NE(u, nullptr) << name;
    EXPECT_STREQ(u->definition, expected[i].c_str()) << name;
  }
}

}  // namespace
