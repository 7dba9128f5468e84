// Code-level benchmark of start-up reading: readunits of the whole bundled
// database into empty tables. Owns no state; empties and refills the tables
// on every iteration.
#include <benchmark/benchmark.h>

#include "benchdb.h"
#include "database/readunits.h"
#include "database/tables.h"

namespace {

void BM_readunits(benchmark::State &state)
{
  loaddatabase(false);
  int units = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resettables();
    resetfilenames();
    units = 0;
    state.ResumeTiming();
    int prefixes = 0, functions = 0;
    benchmark::DoNotOptimize(
        readunits(benchdatabase(), nullptr, &units, &prefixes, &functions, 0));
  }
  state.counters["units"] = units;
  state.counters["units/s"] =
      benchmark::Counter(static_cast<double>(units),
                         benchmark::Counter::kIsIterationInvariantRate);
  resettables();
}
BENCHMARK(BM_readunits)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
