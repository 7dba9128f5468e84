#!/bin/sh
# The benchmark suite in one command: installs what is missing, builds a
# Release tree with the benchmarks (build-bench/, or $GORVA_BENCH_BUILD),
# makes the workloads under bench/out/, times Gorva, qalc and pint side by
# side and prints the table (also left in bench/out/table.md).
# Usage: bench/run.sh    (BENCH_QALC_BATCH_RUNS=N: qalc batch runs, default 3;
# qalc sleeps between lines, so each run of its batch takes minutes)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${GORVA_BENCH_BUILD:-$root/build-bench}
out=$here/out

sh "$here/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGORVA_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target gorva gorva_floor \
  readunits_bench reduce_bench listing_bench suggest_bench >/dev/null

# One locale for every program and run: UTF-8, as at a usual terminal.
LC_ALL=C.UTF-8
export LC_ALL
python=/usr/bin/python3
mkdir -p "$out"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "versions: gorva $("$build/gorva" -V 2>&1 | head -1); $(qalc -v 2>&1 | head -1 | sed 's/^/qalc /'); pint $($python -c 'import pint; print(pint.__version__)'); $(hyperfine --version)"
python3 "$here/gen.py" --out "$out" --data "$build/definitions.gorva"
python3 "$here/gen.py" --out "$out" --data "$build/definitions.gorva" \
  --validate "$build/gorva" qalc "$python"
python3 "$here/bench.py" --build "$build" --out "$out" --python "$python" \
  --qalc-batch-runs "${BENCH_QALC_BATCH_RUNS:-3}"
