// Code-level benchmark of the "Did you mean" lookup: suggestnames for
// typical slips over the bundled database. The whole lookup must stay well
// under 5 ms, since it runs while the user waits for the error. Owns no
// state; reads the tables once at start.
#include <benchmark/benchmark.h>

#include "benchdb.h"
#include "output/suggest.h"

namespace {

// A typo of a scale, a case slip, a misspelt prefixed name, a plural slip
// of a function, a short name, a name with nothing near it, and a typo of
// one of the longest names (the cost grows with the length).
const char *const slips[] = {
    "Celsiuss",
    "celsius",
    "kilometr",
    "tempCs",
    "Kg",
    "xqzvw",
    "atomicunit_polarizabilty",
};

void BM_suggestnames(benchmark::State &state)
{
  const char *name = slips[state.range(0)];
  state.SetLabel(name);
  for (auto _ : state)
    benchmark::DoNotOptimize(suggestnames(name, 5));
}
BENCHMARK(BM_suggestnames)
    ->DenseRange(0, sizeof slips / sizeof slips[0] - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return runoverdatabase(argc, argv); }
