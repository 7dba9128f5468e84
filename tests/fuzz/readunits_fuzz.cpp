// Fuzz target: readunits on an arbitrary definitions file, written to a
// private temporary folder beside a file it may include (child.gorva; it
// may also include itself). Tables, file names and the prompt are reset
// after each input; variables set by directives are removed again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "database/readunits.h"
#include "fuzzcommon.h"
#include "support/status.h"

extern char **environ;

namespace {
std::string folder;  // the private folder, made once
std::string inputpath;
std::vector<std::string> startenv;  // NAME=VALUE texts at start-up

void writefile(const std::string &path, const char *data, size_t size)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
    abort();
}

// Removes every variable the input's set directives added.
void restoreenvironment()
{
  std::vector<std::string> added;
  for (char **e = environ; *e; e++) {
    std::string entry = *e;
    bool known = false;
    for (const std::string &s : startenv)
      if (s == entry) {
        known = true;
        break;
      }
    if (!known)
      added.push_back(entry.substr(0, entry.find('=')));
  }
  for (const std::string &name : added)
    unsetenv(name.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzzstartup();
  char tmpl[] = "/tmp/gorva-fuzz-XXXXXX";
  if (!mkdtemp(tmpl))
    abort();
  folder = tmpl;
  inputpath = folder + "/input.gorva";
  static const char child[] =
      "# included\nchildunit 2 m\n!include grandchild.gorva\n"
      "!var GORVA_FUZZ_V on\nchildvar 1\n!endvar\n";
  writefile(folder + "/child.gorva", child, sizeof child - 1);
  static const char grand[] = "m !\ngrandunit 3 childunit\n";
  writefile(folder + "/grandchild.gorva", grand, sizeof grand - 1);
  for (char **e = environ; *e; e++)
    startenv.push_back(*e);
  return 0;
}

// The reader refuses a file with a NUL byte among its first 4 KiB (a binary
// file) before it reads a line, and mutations put NUL bytes there often.
// An input that starts with a NUL byte is written as it is, to reach that
// refusal; in any other, the NUL bytes of the first 4 KiB become blanks so
// that the line reader sees the input. NUL bytes further on stay.
enum : size_t { binaryprobe = 4096 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::string text(reinterpret_cast<const char *>(data), size);
  if (size > 0 && data[0] != 0)
    for (size_t i = 0; i < size && i < binaryprobe; i++)
      if (text[i] == '\0')
        text[i] = ' ';
  writefile(inputpath, text.data(), text.size());
  int units = 0, prefixes = 0, functions = 0;
  int st =
      readunits(inputpath.c_str(), devnull, &units, &prefixes, &functions, 0);
  if (st != status_ok && st != status_cannot_open && st != status_file_errors &&
      st != status_memory)
    __builtin_trap();  // readunits returns only these four
  if (units < 0 || prefixes < 0 || functions < 0)
    __builtin_trap();
  restoreenvironment();
  fuzzreset();
  return 0;
}
