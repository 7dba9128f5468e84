#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs one of them.
#
#   tests/fuzz/run.sh TARGET [SECONDS] [extra libFuzzer options]
#   tests/fuzz/run.sh build          (build every target, run none)
#
# TARGET is expr, readunits, numformat, session, args or check. The run starts
# from the seeds in tests/fuzz/corpus/TARGET, keeps what it finds in
# build-fuzz/corpus/TARGET, writes crashes to build-fuzz/artifacts/TARGET
# and its log to build-fuzz/TARGET.log. SECONDS defaults to 60.
# BUILD_DIR and JOBS override the build folder and the compile jobs;
# NOBUILD=1 runs the targets already built (for several runs at once).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$source/build-fuzz}
jobs=${JOBS:-4}
targets="expr readunits numformat session args check"

build() {
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$source" -B "$build" \
      -DCMAKE_BUILD_TYPE=Debug -DGORVA_TESTS=OFF -DGORVA_LIBEDIT=OFF \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  fi
  libs=""
  for sub in support platform database algebra expr nonlinear output check driver; do
    libs="$libs gorva_$sub"
  done
  # shellcheck disable=SC2086
  cmake --build "$build" -j"$jobs" --target $libs >/dev/null
  archives=""
  for sub in support platform database algebra expr nonlinear output check driver; do
    archives="$archives $build/libgorva_$sub.a"
  done
  for t in $targets; do
    # The exit() calls of Gorva's code go to fuzzcommon.cpp's __wrap_exit.
    wraps="-Wl,--wrap=exit"
    # shellcheck disable=SC2086
    clang++ -std=c++20 $flags -fsanitize=fuzzer -Wall -Wextra -Wshadow \
      -I"$source/src" -I"$build/generated" \
      -DGORVA_FUZZDIR="\"$here\"" \
      "$here/${t}_fuzz.cpp" "$here/fuzzcommon.cpp" \
      $wraps -Wl,--start-group $archives -Wl,--end-group -lm \
      -o "$build/fuzz_$t"
  done
}

target=${1:-}
case "$target" in
  build) build; exit 0 ;;
  expr|readunits|numformat|session|args|check) ;;
  *) echo "usage: $0 {expr|readunits|numformat|session|args|check|build} [SECONDS] [libFuzzer options]" >&2
     exit 2 ;;
esac
seconds=${2:-60}
[ $# -ge 2 ] && shift 2 || shift $#

[ "${NOBUILD:-0}" = 1 ] || build
mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
dict=""
[ -f "$here/$target.dict" ] && dict="-dict=$here/$target.dict"
# A leak, a sanitizer report, a crash, a hang of 10 s or more than 2 GB
# ends the run with the input kept in the artifacts folder.
cd "$build"
# Exported on lines of their own: assignments in front of another
# assignment are not exported (dash keeps them as shell variables).
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS UBSAN_OPTIONS
# Check mode evaluates each definition several times, each up to its work
# budget: a shorter input keeps one run of it well within the timeout.
maxlen=4096
[ "$target" = check ] && maxlen=1024
status=0
# shellcheck disable=SC2086
"$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=$maxlen -print_final_stats=1 $dict \
  -artifact_prefix="$build/artifacts/$target/" "$@" \
  "$build/corpus/$target" "$here/corpus/$target" >"$build/$target.log" 2>&1 || status=$?
tail -n 25 "$build/$target.log"
exit $status
