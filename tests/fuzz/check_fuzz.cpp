// Fuzz target: check mode over an arbitrary definitions file. The input is
// read as the only database (from a private temporary folder) and every
// function, table, unit list, unit and prefix in it is evaluated and
// reduced as `gorva --check` does, so definition reduction, the nonlinear
// probes and the inverse checks all run on hostile definitions. The run
// must end, return every parser record and leave no evaluation open.
//
// Each evaluation is held to the work budget, here a smaller one: the
// program's own budget takes about a second per evaluation under the
// sanitizers, and check mode makes several evaluations of each definition,
// so a file of doubling definitions would take minutes. The target sets
// worklimit (algebra/work.h), which every step that the parser and the
// reduction count is held to.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "algebra/work.h"
#include "check/check.h"
#include "database/readunits.h"
#include "fuzzcommon.h"
#include "support/state.h"
#include "support/status.h"

// Steps one evaluation may take in this target.
enum { fuzzevaluationwork = 1000 };

namespace {
std::string inputpath;

void writefile(const std::string &path, const uint8_t *data, size_t size)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
    abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  fuzzstartup();
  worklimit = fuzzevaluationwork;
  char tmpl[] = "/tmp/gorva-fuzz-check-XXXXXX";
  if (!mkdtemp(tmpl))
    abort();
  inputpath = std::string(tmpl) + "/input.gorva";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  writefile(inputpath, data, size);
  settings.checkmode =
      1;  // as --check sets it: the reader then warns of redefinitions
  int exited = 0;
  {
    quietstderr quiet;
    int units = 0, prefixes = 0, functions = 0;
    int st =
        readunits(inputpath.c_str(), devnull, &units, &prefixes, &functions, 0);
    if (st == status_ok || st == status_file_errors) {
      // The last bit of the size picks the verbose form, which names each
      // entry before checking it.
      FUZZ_CALL_MAY_EXIT(exited, checkunits(static_cast<int>(size & 1)));
    }
  }
  if (exited) {
    fprintf(stderr, "fuzz: check mode ended the program with status %d\n",
            exitstatus);
    abort();
  }
  if (workdepth != 0) {
    fprintf(stderr, "fuzz: check mode left %d evaluations open\n", workdepth);
    abort();
  }
  fuzzreset();
  return 0;
}
