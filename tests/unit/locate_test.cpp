// Tests of the path rules of start-up (program name, data directory) and of
// the data-file searches: program path, home, personal file, main file,
// locale map and its remapping. Each test works in its own temporary folder
// and restores the environment variables and start-up state it changes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "database/locate.h"
#include "driver/state.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

const char *const touchedvariables[] = {
    "VIVIRUVED", "MYVIVIRUVED", "GORVALOCALEMAP", "HOME",
    "HOMEDRIVE", "HOMEPATH",    "USERPROFILE",    "PATH"};

std::string str(const char *s) { return s ? s : "(null)"; }

// The text of a result the caller owns, which is freed.
std::string take(char *s)
{
  std::string t = str(s);
  free(s);
  return t;
}

void writefile(const fs::path &p, const std::string &text)
{
  std::ofstream(p, std::ios::binary) << text;
}

class LocateTest : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path oldcwd;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;

  void SetUp() override
  {
    char pattern[] = "/tmp/gorva-locate-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    oldcwd = fs::current_path();
    fs::current_path(dir);
    for (const char *name : touchedvariables) {
      const char *v = getenv(name);
      saved.emplace_back(name,
                         v ? std::optional<std::string>(v) : std::nullopt);
      if (strcmp(name, "PATH") != 0)
        unsetenv(name);
    }
    startup.progname = const_cast<char *>("gorva");
    startup.progdir = nullptr;
    startup.datadir = nullptr;
    startup.homedir = nullptr;
    startup.datafiles[0] = nullptr;
    startup.localename = strdup("C");
  }

  void TearDown() override
  {
    for (auto &[name, value] : saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    fs::current_path(oldcwd);
    fs::remove_all(dir);
    free(startup.localename);
    startup.localename = nullptr;
    startup.progdir = startup.datadir = startup.homedir = nullptr;
    startup.datafiles[0] = nullptr;
  }

  std::string path(const std::string &rel) const
  {
    return (dir / rel).string();
  }
  std::string slashed(const std::string &rel) const { return path(rel) + "/"; }
};

TEST(ProgramName, DropsDirectoryAndExeSuffix)
{
  struct {
    const char *arg, *name;
  } cases[] = {
      {"/usr/local/bin/gorva", "gorva"},
      {"C:\\Tools\\GORVA.EXE", "GORVA"},  // '\' splits; "exe" in any case
      {"tools/Gorva.ExE", "Gorva"},
      {"gorva.exe.bak", "gorva.exe.bak"},  // ".exe" must end the name
      {"a.b.exe", "a.b"},                  // only the last '.' counts
      {"prog.exe2", "prog.exe2"},
      {"mixed/sep\\name", "name"},
      {"plain", "plain"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(take(getprogramname(c.arg)), c.name) << c.arg;
  }
}

TEST(DataDir, BinBecomesShareGorva)
{
  struct {
    const char *progdir, *datadir;
  } cases[] = {
      {"/opt/x/bin/", "/opt/x/share/gorva"},
      {"/opt/x/bin", "/opt/x/share/gorva"},  // no trailing separator
      {"/opt/x/BIN/", "/opt/x/share/gorva"},
      {"C:\\X\\Bin\\", "C:\\X\\share/gorva"},  // '\' splits, '/' joins
      {"bin/", "share/gorva"},
      {"/bin/", "/share/gorva"},
      {"/opt/x/lib/", nullptr},
      {"/opt/x/cabin/", nullptr},  // the whole component
      {"/opt/bin/x/", nullptr},
      {"", nullptr},
  };
  for (auto &c : cases) {
    EXPECT_EQ(take(getdatadir(c.progdir)), str(c.datadir)) << c.progdir;
  }
  EXPECT_EQ(getdatadir(nullptr), nullptr);
}

TEST_F(LocateTest, ProgramDirectoryOfTheRunningProgram)
{
  char *full = nullptr;
  char *pd = getprogdir("ignored-name", &full);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(fs::path(full), fs::read_symlink("/proc/self/exe"));
  std::string expect =
      fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(str(pd), expect);
  free(full);
  free(pd);
}

TEST_F(LocateTest, ProgramPathFallbackThroughPath)
{
  fs::create_directories(dir / "a" / "prog");  // a directory is not a program
  fs::create_directories(dir / "b");
  fs::create_directories(dir / "c");
  writefile(dir / "b" / "prog", "");
  writefile(dir / "c" / "prog", "");
  writefile(dir / "here", "");

  // A name with a separator (either kind) is the path as it stands.
  EXPECT_EQ(take(findprogrampath("x/y")), "x/y");
  EXPECT_EQ(take(findprogrampath("x\\y")), "x\\y");
  EXPECT_EQ(take(findprogrampath("/abs")), "/abs");

  setenv("PATH", (path("a") + ":" + path("b") + ":" + path("c")).c_str(), 1);
  EXPECT_EQ(take(findprogrampath("prog")), path("b") + "/prog");
  // No ".exe" is tried on this platform.
  writefile(dir / "c" / "tool.exe", "");
  EXPECT_EQ(findprogrampath("tool"), nullptr);
  // An empty entry is the current folder, joined without a separator.
  setenv("PATH", (path("a") + "::" + path("c")).c_str(), 1);
  EXPECT_EQ(take(findprogrampath("here")), "here");
  unsetenv("PATH");
  EXPECT_EQ(findprogrampath("prog"), nullptr);
  // A PATH that is set but empty names no folder at all: "here" in the
  // current folder must not be taken for the program looked for, while an
  // empty entry inside a longer PATH still means the current folder.
  setenv("PATH", "", 1);
  EXPECT_EQ(findprogrampath("here"), nullptr);
  setenv("PATH", (path("none") + ":").c_str(), 1);
  EXPECT_EQ(take(findprogrampath("here")), "here");
}

// Where programs carry a suffix (Windows: ".exe"), a bare name is tried
// with it in each PATH entry, in order, after the name as it stands; a name
// that already ends in it (any case) is not tried again.
TEST_F(LocateTest, ProgramPathFallbackTriesTheSuffix)
{
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  fs::create_directories(dir / "c");
  writefile(dir / "b" / "prog.exe", "");
  writefile(dir / "c" / "prog", "");
  writefile(dir / "c" / "TOOL.EXE", "");
  setenv("PATH", (path("a") + ":" + path("b") + ":" + path("c")).c_str(), 1);
  EXPECT_EQ(take(findprogrampath("prog", ".exe")), path("b") + "/prog.exe");
  EXPECT_EQ(take(findprogrampath("prog", "")), path("c") + "/prog");
  EXPECT_EQ(take(findprogrampath("prog.exe", ".exe")), path("b") + "/prog.exe");
  EXPECT_EQ(findprogrampath("TOOL.exe.exe", ".exe"), nullptr);
  EXPECT_EQ(findprogrampath("TOOL.EXE.x", ".exe"), nullptr);
  EXPECT_EQ(take(findprogrampath("TOOL", ".EXE")), path("c") + "/TOOL.EXE");
}

TEST_F(LocateTest, HomeDirectoryChoices)
{
  char *err = nullptr;
  fs::create_directories(dir / "h");
  writefile(dir / "file", "");

  setenv("HOME", path("h").c_str(), 1);
  EXPECT_EQ(take(findhome(&err)), path("h"));
  EXPECT_EQ(err, nullptr);

  // An empty HOME counts as unset: HOMEDRIVE and HOMEPATH joined come next.
  setenv("HOME", "", 1);
  setenv("HOMEDRIVE", dir.c_str(), 1);
  setenv("HOMEPATH", "/h", 1);
  setenv("USERPROFILE", "/nowhere", 1);
  EXPECT_EQ(take(findhome(&err)), path("h"));
  unsetenv("HOMEPATH");
  EXPECT_EQ(take(findhome(&err)), "/nowhere");  // the third choice
  EXPECT_EQ(take(err), "Specified home directory '/nowhere' does not exist");
  unsetenv("USERPROFILE");
  EXPECT_EQ(findhome(&err), nullptr);
  EXPECT_EQ(take(err), "no home directory");

  setenv("HOME", path("file").c_str(), 1);
  EXPECT_EQ(take(findhome(&err)), path("file"));
  EXPECT_EQ(take(err), "Specified home directory '" + path("file") +
                           "' is not a directory");
}

TEST_F(LocateTest, PersonalFileFromVariable)
{
  writefile(dir / "mine", "x 1\n");
  int found = -1;
  setenv("MYVIVIRUVED", path("mine").c_str(), 1);
  EXPECT_EQ(take(personalfile("MYVIVIRUVED", "unitdef.gorva", 0, &found)),
            path("mine"));
  EXPECT_EQ(found, 1);

  setenv("MYVIVIRUVED", path("missing").c_str(), 1);
  EXPECT_EQ(take(personalfile("MYVIVIRUVED", "unitdef.gorva", 1, &found)),
            path("missing"));
  EXPECT_EQ(found, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(personalfile("MYVIVIRUVED", "unitdef.gorva", 0, &found), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gorva: cannot open file '" + path("missing") +
                "' specified in MYVIVIRUVED environment variable: No such file "
                "or directory\n");
}

TEST_F(LocateTest, PersonalFileInHome)
{
  int found = -1;
  std::string home = path("home");
  fs::create_directories(home);
  startup.homedir = home.data();

  // Missing: silent at start-up, the would-be path when asked quietly.
  testing::internal::CaptureStderr();
  EXPECT_EQ(personalfile("MYVIVIRUVED", "unitdef.gorva", 0, &found), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(take(personalfile("MYVIVIRUVED", "unitdef.gorva", 1, &found)),
            home + "/unitdef.gorva");
  EXPECT_EQ(found, 0);

  // A folder of that name is reported with the reason.
  fs::create_directories(dir / "home" / "unitdef.gorva");
  testing::internal::CaptureStderr();
  EXPECT_EQ(personalfile("MYVIVIRUVED", "unitdef.gorva", 0, &found), nullptr);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "gorva: cannot open file '" + home + "/unitdef.gorva': Is a directory\n");
  fs::remove(dir / "home" / "unitdef.gorva");

  writefile(dir / "home" / "unitdef.gorva", "");
  EXPECT_EQ(take(personalfile("MYVIVIRUVED", "unitdef.gorva", 0, &found)),
            home + "/unitdef.gorva");
  EXPECT_EQ(found, 1);

  // A root home gets no doubled separator.
  for (const char *root : {"/", "\\"}) {
    startup.homedir = const_cast<char *>(root);
    EXPECT_EQ(take(personalfile(nullptr, "unitdef.gorva", 1, &found)),
              std::string(root) + "unitdef.gorva");
  }
  startup.homedir = const_cast<char *>("");
  EXPECT_EQ(personalfile(nullptr, "unitdef.gorva", 1, &found), nullptr);
}

TEST_F(LocateTest, MainFileSearch)
{
  std::string pd = slashed("prog");
  std::string dd = path("share");
  fs::create_directories(pd);
  fs::create_directories(dd);
  writefile(dir / "share" / "definitions.gorva", "");
  startup.progdir = pd.data();
  startup.datadir = dd.data();

  // Beside the program is missing: the data directory has it; trace mode
  // shows the candidate that failed.
  testing::internal::CaptureStdout();
  EXPECT_EQ(take(findunitsfile(locate_trace)), dd + "/definitions.gorva");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  Checking " + pd + "definitions.gorva\n");

  writefile(dir / "prog" / "definitions.gorva", "");
  EXPECT_EQ(take(findunitsfile(locate_report)), pd + "definitions.gorva");

  // VIVIRUVED alone decides, even when the file beside the program exists.
  setenv("VIVIRUVED", path("own.gorva").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(findunitsfile(locate_report), nullptr);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "gorva: cannot open derar file '" + path("own.gorva") +
          "' in environment variable VIVIRUVED.  No such file or directory\n");
  setenv("VIVIRUVED", dir.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(findunitsfile(locate_quiet), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(findunitsfile(locate_report), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "VIVIRUVED.  Is a directory\n"),
            std::string::npos);
  setenv("VIVIRUVED", "", 1);  // empty: as if unset
  EXPECT_EQ(take(findunitsfile(locate_report)), pd + "definitions.gorva");

  // Nothing anywhere.
  fs::remove(dir / "prog" / "definitions.gorva");
  fs::remove(dir / "share" / "definitions.gorva");
  testing::internal::CaptureStderr();
  EXPECT_EQ(findunitsfile(locate_report), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gorva: cannot find derar file 'definitions.gorva'\n");
  startup.progdir = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(findunitsfile(locate_report), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(
                "gorva: cannot open derar file 'definitions.gorva' and cannot "
                "find program directory.\n",
                0),
            0u);
}

TEST_F(LocateTest, LocaleMapSearch)
{
  std::string pd = slashed("prog");
  std::string dd = path("share");
  std::string files = path("files");
  fs::create_directories(pd);
  fs::create_directories(dd);
  fs::create_directories(files);
  startup.progdir = pd.data();
  startup.datadir = dd.data();
  std::string first = files + "/main.gorva";
  startup.datafiles[0] = first.data();

  // The folder of the first definitions file is the last place.
  writefile(dir / "files" / "locale_map.txt", "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(take(findlocalemap(locate_trace)), files + "/locale_map.txt");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  Checking " + pd + "locale_map.txt\n  Checking " + dd +
                "/locale_map.txt\n");
  // The data directory comes before it, the program's folder before that,
  // and the current folder first of all.
  writefile(dir / "share" / "locale_map.txt", "");
  EXPECT_EQ(take(findlocalemap(locate_report)), dd + "/locale_map.txt");
  writefile(dir / "prog" / "locale_map.txt", "");
  EXPECT_EQ(take(findlocalemap(locate_report)), pd + "locale_map.txt");
  writefile(dir / "locale_map.txt", "");
  EXPECT_EQ(take(findlocalemap(locate_report)), "locale_map.txt");

  setenv("GORVALOCALEMAP", path("nomap").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(findlocalemap(locate_report), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gorva: cannot open locale map '" + path("nomap") +
                "'\n  specified in GORVALOCALEMAP environment variable. No "
                "such file or directory\n");

  // Not found anywhere is no error.
  unsetenv("GORVALOCALEMAP");
  for (const char *f : {"locale_map.txt", "prog/locale_map.txt",
                        "share/locale_map.txt", "files/locale_map.txt"})
    fs::remove(dir / f);
  testing::internal::CaptureStderr();
  EXPECT_EQ(findlocalemap(locate_report), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LocateTest, RemapLocale)
{
  struct {
    const char *map, *before, *after;
  } cases[] = {
      {"en_US\tfr_FR\n", "en-US", "fr_FR"},     // '-' looked up as '_'
      {"  C \t  xx_YY  \n", "C", "xx_YY"},      // spaces around both
      {"POSIX\ta\nC\tlast", "C", "last"},       // final line, no line end
      {"C\tfirst\nC\tsecond\n", "C", "first"},  // first match wins
      {"# C\tno\nC no tab\nC\tyes # comment\n", "C", "yes"},
      {"C\tcrlf\r\n", "C", "crlf"},
      {"Cx\tno\n", "C", "C"},  // exact keys only
  };
  for (auto &c : cases) {
    writefile(dir / "map", c.map);
    free(startup.localename);
    startup.localename = strdup(c.before);
    remaplocale(path("map").c_str());
    EXPECT_EQ(str(startup.localename), c.after) << c.map;
  }
  testing::internal::CaptureStderr();
  remaplocale(path("nomap").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gorva: cannot open locale map '" + path("nomap") +
                "'. No such file or directory\n");
  EXPECT_EQ(str(startup.localename), "C");
}

TEST_F(LocateTest, OpenUnlessDirAndTrace)
{
  errno = 0;
  EXPECT_EQ(openunlessdir(dir.c_str(), "rt"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  testing::internal::CaptureStdout();
  tracecandidate(ENOENT, "/a");
  tracecandidate(EACCES, "/b");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  Checking /a\n  Checking /b: Permission denied\n");
}

}  // namespace
