// Tests of the platform layer's pure rules that both builds share: the
// Windows command-line quoting of the help command's pager arguments and
// the Windows UTF-8 decision; the probed descriptors that start-up keeps
// for the open that follows; and, with glibc, that the math functions the
// program binds at their first call (platform/mathlib.cpp) are libm's.
// (The services themselves are tested end to end, under Wine for the
// Windows build: tests/windows.)
#include <gtest/gtest.h>

#include <cerrno>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if __has_include(<gnu/lib-names.h>)
#include <dlfcn.h>
#include <gnu/lib-names.h>
#define GORVA_TEST_LIBM 1
#endif

#include "platform/files.h"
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

// A folder of small files for the probes, removed with everything in it.
class KeptProbes : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override
  {
    char templ[] = "/tmp/gorvaprobeXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override
  {
    keepprobes(0);
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string file(const char *name, const char *text)
  {
    std::string path = dir + "/" + name;
    FILE *f = fopen(path.c_str(), "w");
    if (!f) {
      ADD_FAILURE() << "cannot write " << path;
      return path;
    }
    fputs(text, f);
    fclose(f);
    return path;
  }
  // What openreadfd gives for path: its text, or "error N".
  static std::string readall(const std::string &path)
  {
    int pipe = -1;
    int fd = openreadfd(path.c_str(), 0, &pipe);
    if (fd < 0)
      return "error " + std::to_string(errno);
    char buf[64];
    int error = 0;
    size_t n = readfd(fd, buf, sizeof buf, &error);
    closefd(fd);
    EXPECT_EQ(pipe, 0);
    return std::string(buf, n);
  }
  // The lowest descriptor number free now: what a new open would get.
  static int lowestfree()
  {
    int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
  }
};

// The open that follows a probe reads the file the probe opened, even when
// its name has gone since; each probe is taken once, and a path probed
// again is opened anew.
TEST_F(KeptProbes, TheOpenAfterAProbeTakesItsDescriptor)
{
  std::string a = file("a", "text of a"), b = file("b", "text of b");
  keepprobes(1);
  ASSERT_EQ(probereadfile(a.c_str()), 1);
  ASSERT_EQ(probereadfile(b.c_str()), 1);
  ASSERT_EQ(unlink(a.c_str()), 0);
  EXPECT_EQ(readall(b), "text of b");
  EXPECT_EQ(readall(a), "text of a");
  EXPECT_EQ(readall(a), "error " + std::to_string(ENOENT));
  EXPECT_EQ(readall(b), "text of b");  // opened anew
}

// A probe fails as openreadfd fails, with its errno, and keeps nothing.
TEST_F(KeptProbes, AFailedProbeSaysWhyAndKeepsNothing)
{
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {dir + "/missing", ENOENT}, {dir, EISDIR}, {fifo, file_notregular}};
  keepprobes(1);
  int before = lowestfree();
  for (const auto &c : cases) {
    errno = 0;
    EXPECT_EQ(probereadfile(c.path.c_str()), 0) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    EXPECT_EQ(lowestfree(), before) << c.path;
  }
}

// At most four descriptors are kept, a path once; ending the keeping
// closes those no open took, and a probe outside it keeps none.
TEST_F(KeptProbes, EndingTheKeepingClosesWhatNoOpenTook)
{
  int before = lowestfree();
  std::string a = file("a", "a");
  EXPECT_EQ(probereadfile(a.c_str()), 1);
  EXPECT_EQ(lowestfree(), before);
  keepprobes(1);
  EXPECT_EQ(probereadfile(a.c_str()), 1);
  EXPECT_EQ(probereadfile(a.c_str()), 1);
  EXPECT_EQ(lowestfree(), before + 1);
  for (const char *name : {"b", "c", "d", "e", "f"})
    EXPECT_EQ(probereadfile(file(name, name).c_str()), 1) << name;
  EXPECT_EQ(lowestfree(), before + 4);
  keepprobes(0);
  EXPECT_EQ(lowestfree(), before);
  EXPECT_EQ(readall(a), "a");
}

#ifdef GORVA_TEST_LIBM
// The arguments every math function is tried on: the special values, any
// bit pattern at all, and values where the functions do their work (the
// domains of acos, atanh, Gamma and pow's overflow lie within them).
std::vector<double> mathinputs()
{
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.5,
                           2.0,
                           -2.5,
                           1e-310,
                           1e308,
                           -1e308,
                           inf,
                           -inf,
                           std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> wide(-200.0, 200.0), unit(-1.5, 1.5);
  for (int i = 0; i < 600; i++) {
    uint64_t bits = random();
    double d;
    memcpy(&d, &bits, sizeof d);
    v.push_back(d);
    v.push_back(wide(random));
    v.push_back(unit(random));
  }
  return v;
}

uint64_t bitsof(double d)
{
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  return bits;
}

void *libmfunction(const char *name)
{
  static void *libm = dlopen(LIBM_SO, RTLD_LAZY | RTLD_LOCAL);
  return libm ? dlsym(libm, name) : nullptr;
}

// The program's own definition of each function (the one its calls reach)
// against libm's, bit for bit and errno for errno, on every input; and the
// two are not the same address, so it is the program's that was tried.
TEST(MathLibrary, EveryFunctionGivesLibmsResultAndErrno)
{
  using unary = double (*)(double);
  using binary = double (*)(double, double);
  const struct {
    const char *name;
    unary f;
  } unaries[] = {
      {"acos", ::acos},   {"acosh", ::acosh},   {"asin", ::asin},
      {"asinh", ::asinh}, {"atan", ::atan},     {"atanh", ::atanh},
      {"ceil", ::ceil},   {"cos", ::cos},       {"cosh", ::cosh},
      {"erf", ::erf},     {"erfc", ::erfc},     {"exp", ::exp},
      {"floor", ::floor}, {"lgamma", ::lgamma}, {"log", ::log},
      {"log10", ::log10}, {"log2", ::log2},     {"round", ::round},
      {"sin", ::sin},     {"sinh", ::sinh},     {"tan", ::tan},
      {"tanh", ::tanh},   {"tgamma", ::tgamma}, {"trunc", ::trunc},
  };
  const struct {
    const char *name;
    binary f;
  } binaries[] = {{"fmax", ::fmax}, {"fmin", ::fmin}, {"pow", ::pow}};
  std::vector<double> in = mathinputs();
  for (const auto &u : unaries) {
    SCOPED_TRACE(u.name);
    auto theirs = reinterpret_cast<unary>(libmfunction(u.name));
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(theirs, u.f);
    for (double x : in) {
      errno = 0;
      double ours = u.f(x);
      int ourerrno = errno;
      errno = 0;
      ASSERT_EQ(bitsof(ours), bitsof(theirs(x))) << x;
      ASSERT_EQ(ourerrno, errno) << x;
    }
  }
  for (const auto &b : binaries) {
    SCOPED_TRACE(b.name);
    auto theirs = reinterpret_cast<binary>(libmfunction(b.name));
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(theirs, b.f);
    for (size_t i = 0; i < in.size(); i++) {
      double x = in[i], y = in[(i * 7 + 3) % in.size()];
      errno = 0;
      double ours = b.f(x, y);
      int ourerrno = errno;
      errno = 0;
      ASSERT_EQ(bitsof(ours), bitsof(theirs(x, y))) << x << ", " << y;
      ASSERT_EQ(ourerrno, errno) << x << ", " << y;
    }
  }
  auto theirldexp =
      reinterpret_cast<double (*)(double, int)>(libmfunction("ldexp"));
  ASSERT_NE(theirldexp, nullptr);
  ASSERT_NE(theirldexp, static_cast<double (*)(double, int)>(::ldexp));
  for (size_t i = 0; i < in.size(); i++) {
    int n = i % 50 == 0 ? (i % 100 == 0 ? INT_MIN : INT_MAX)
                        : static_cast<int>(i % 2201) - 1100;
    errno = 0;
    double ours = ldexp(in[i], n);
    int ourerrno = errno;
    errno = 0;
    ASSERT_EQ(bitsof(ours), bitsof(theirldexp(in[i], n))) << in[i] << ", " << n;
    ASSERT_EQ(ourerrno, errno) << in[i] << ", " << n;
  }
}

// The rounding mode set through the program's fesetround is the one libm
// reads back, and the program's fegetround reads what libm's set.
TEST(MathLibrary, RoundingModeIsLibms)
{
  auto theirget = reinterpret_cast<int (*)()>(libmfunction("fegetround"));
  auto theirset = reinterpret_cast<int (*)(int)>(libmfunction("fesetround"));
  ASSERT_NE(theirget, nullptr);
  ASSERT_NE(theirset, nullptr);
  ASSERT_NE(theirset, static_cast<int (*)(int)>(::fesetround));
  for (int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO, FE_TONEAREST}) {
    EXPECT_EQ(fesetround(mode), 0);
    EXPECT_EQ(theirget(), mode);
    EXPECT_EQ(theirset(mode), 0);
    EXPECT_EQ(fegetround(), mode);
  }
}
#endif

}  // namespace
