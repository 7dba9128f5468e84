// Cases of the engine and the database code that the subsystem tests leave
// open: the search for the program through PATH when PATH is set but empty.
// Each test restores the environment variables it changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "database/locate.h"

namespace fs = std::filesystem;

namespace {

// Sets (or, with no value, removes) an environment variable for the
// lifetime of the object and puts the old value back afterwards.
class envsetting {
 public:
  envsetting(const char *name, const char *value) : name_(name)
  {
    if (const char *old = getenv(name))
      old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~envsetting()
  {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  envsetting(const envsetting &) = delete;
  envsetting &operator=(const envsetting &) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Runs in a temporary folder of its own, the current folder meanwhile.
class InFolder : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path oldcwd;

  void SetUp() override
  {
    char pattern[] = "/tmp/gorva-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    oldcwd = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override
  {
    fs::current_path(oldcwd);
    fs::remove_all(dir);
  }
};

// An empty PATH names no folder at all: the program in the current folder
// must not be taken for the one being looked for.
TEST_F(InFolder, EmptyPathCountsAsUnset)
{
  std::ofstream(dir / "prog") << "";
  {
    envsetting path("PATH", "");
    EXPECT_EQ(findprogrampath("prog"), nullptr);
  }
  // An empty entry inside a longer PATH is still the current folder.
  envsetting path("PATH", (dir / "none").string().append(":").c_str());
  char *found = findprogrampath("prog");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found, "prog");
  free(found);
}

}  // namespace
