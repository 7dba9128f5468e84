// Fuzz target: processargs on an arbitrary argument vector (the input split
// at NUL bytes, after the program name), followed by the number-format step
// of start-up. Options that print a text end with exit(0), faulty command
// lines with exit(1); both are legitimate, any other status is a fault.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "driver/options.h"
#include "driver/state.h"
#include "fuzzcommon.h"
#include "output/numformat.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzzstartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  enum { maxargs = 64 };
  std::string text = fuzztext(data, size);
  std::vector<std::string> words = {"gorva"};
  size_t start = 0;
  while (start <= text.size() && words.size() < maxargs) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos)
      end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (size == 0)
    words.pop_back();
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  int exited = 0;
  {
    quietstderr quiet;
    FUZZ_CALL_MAY_EXIT(exited, settings.interactive = processargs(
                                   static_cast<int>(words.size()), argv.data(),
                                   &havearg, &wantarg));
    if (!exited && numformat.format)
      parsenumformat();
  }
  if (exited && exitstatus != 0 && exitstatus != 1) {
    fprintf(stderr, "fuzz: processargs ended with status %d\n", exitstatus);
    abort();
  }
  if (!exited && !settings.interactive && !havearg)
    __builtin_trap();  // a one-shot run needs its expression
  fuzzreset();
  return 0;
}
