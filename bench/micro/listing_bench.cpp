// Code-level benchmark of tryallunits: the conformable listing (every unit
// parsed and reduced) and the search listing over the bundled database.
// Owns no state; points standard output at /dev/null while a listing runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "algebra/unitproduct.h"
#include "benchdb.h"
#include "expr/parse.h"
#include "output/listing.h"

namespace {

// Runs listings with standard output sent to /dev/null, restored after.
template <typename F>
void silenced(benchmark::State &state, F listing)
{
  fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  for (auto _ : state)
    listing();
  fflush(stdout);
  dup2(saved, 1);
  close(null);
  close(saved);
}

void BM_tryallunits_conformable(benchmark::State &state, const char *text)
{
  unitproduct u;
  if (parseexpr(&u, text, nullptr, nullptr) != 0 || normalizeunit(&u) != 0) {
    state.SkipWithError("does not reduce");
    return;
  }
  silenced(state, [&] { tryallunits(&u, nullptr); });
  releasenames(&u);
}
BENCHMARK_CAPTURE(BM_tryallunits_conformable, length, "m")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_tryallunits_conformable, energy, "J")
    ->Unit(benchmark::kMillisecond);

void BM_tryallunits_search(benchmark::State &state)
{
  silenced(state, [] { tryallunits(nullptr, "foot"); });
}
BENCHMARK(BM_tryallunits_search)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return runoverdatabase(argc, argv); }
