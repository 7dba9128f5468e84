// Code-level benchmark of one side of a conversion: parseexpr and then
// normalizeunit of typical expressions over the bundled database. Owns no
// state; reads the tables once at start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "algebra/unitproduct.h"
#include "benchdb.h"
#include "expr/parse.h"

namespace {

// What users type at the prompts: plain and prefixed names, plurals,
// products, quotients and powers.
const char *const expressions[] = {
    "3 ft",           "m",          "kWh",
    "mile/hour",      "9.81 m/s^2", "kg m^2 / s^2",
    "2.5 kilometers", "psi",        "60 mph",
    "liter",          "1|3 cup",    "sqrt(acre)",
};

void BM_parsenormalize(benchmark::State &state)
{
  const char *text = expressions[state.range(0)];
  state.SetLabel(text);
  unitproduct u;
  if (parseexpr(&u, text, nullptr, nullptr) != 0 || normalizeunit(&u) != 0) {
    state.SkipWithError("does not reduce");
    return;
  }
  releasenames(&u);
  for (auto _ : state) {
    parseexpr(&u, text, nullptr, nullptr);
    benchmark::DoNotOptimize(normalizeunit(&u));
    releasenames(&u);
  }
}
BENCHMARK(BM_parsenormalize)
    ->DenseRange(0, sizeof expressions / sizeof expressions[0] - 1)
    ->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char **argv) { return runoverdatabase(argc, argv); }
