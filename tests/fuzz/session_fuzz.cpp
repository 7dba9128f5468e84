// Fuzz target: one interactive session over the fuzz database, fed the
// input as its standard input: commands, set, variables, conversions and
// unit lists at the have and want prompts, with a log open. The session
// ends by exit(0) at end of input or on quit; any other exit, or any pool
// record left over, is a fault.
#include <cstdint>
#include <cstdlib>

#include "driver/input.h"
#include "driver/loop.h"
#include "driver/state.h"
#include "fuzzcommon.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzzstartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::string text = fuzztext(data, size);
  if (text.empty())
    text = "\n";  // fmemopen refuses an empty buffer
  loadfixture();
  setprompts(&prompts);
  startup.logfile = devnull;
  FILE *in = fmemopen(text.data(), text.size(), "r");
  if (!in)
    abort();
  FILE *savedin = stdin;
  stdin = in;
  int exited = 0;
  {
    quietstderr quiet;
    FUZZ_CALL_MAY_EXIT(exited, runinteractive());
  }
  stdin = savedin;
  fclose(in);
  if (!exited || exitstatus != 0) {
    fprintf(stderr, "fuzz: the session ended with status %d\n", exitstatus);
    abort();
  }
  fuzzreset();
  return 0;
}
