// The set-up shared by the code-level benchmarks; see benchdb.h. Writes the
// settings, utf8active, localename and the tables.
#include "benchdb.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "algebra/reduce.h"
#include "database/readunits.h"
#include "database/tables.h"
#include "driver/state.h"
#include "output/numformat.h"
#include "support/status.h"

const char *benchdatabase()
{
  const char *env = getenv("GORVA_BENCH_DB");
  // A variable that is set but empty counts as unset, so the bundled path is used.
  return env && *env ? env : GORVA_BENCH_DATA;
}

void loaddatabase(bool read)
{
  // Static storage keeps both arrays alive after the return, since startup is given them below.
  static char name[] = "gorva";
  static char locale[] = "en_US";
  resettables();
  resetreduce();
  resetsettings();
  resetnumformat();
  setnumformat();
  // Assigned after the resets above, so that they cannot undo it.
  settings.quiet = 1;
  startup.progname = name;
  startup.localename = locale;
  startup.utf8active = 1;
  if (!read)
    return;
  int st = readunits(benchdatabase(), stderr, nullptr, nullptr, nullptr, 0);
  // Only these two statuses end the process; after any other the benchmarks run on what was read.
  if (st == status_cannot_open || st == status_memory) {
    fprintf(stderr, "cannot read %s\n", benchdatabase());
    exit(1);
  }
}

int runoverdatabase(int argc, char **argv)
{
  // Read before any benchmark starts, so no timed loop includes it.
  loaddatabase();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
