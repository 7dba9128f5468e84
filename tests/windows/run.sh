#!/bin/sh
# The Wine suite: cross-builds gorva.exe and the suite's helpers with
# mingw-w64 (in build-windows/, or the folder given as the first argument),
# then runs every end-to-end case of tests/e2e and the Windows cases of
# tests/windows against gorva.exe through Wine. Cases marked posix-only are
# not run. Extra arguments go to tests/e2e/run.py (--filter TEXT, -v).
#
# Wine runs headless, with its own prefix inside the build tree, and one
# wineserver kept alive for the whole run, so that the cases, run in
# parallel, do not each pay for starting one.
set -eu
cd "$(dirname "$0")/../.."
source=$(pwd)
build=build-windows
case "${1:-}" in
  -*|"") ;;
  *) build=$1; shift ;;
esac

sh scripts/deps windows
# GORVA_WERROR=ON in the environment: warnings are errors here too.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake" \
  -DGORVA_TESTS=ON -DGORVA_WERROR="${GORVA_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"

WINEPREFIX="$(cd "$build" && pwd)/wineprefix"
WINEDEBUG=-all
# No Mono or Gecko install prompts, no window: none is needed for a console
# program, and CI has no display.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix in $WINEPREFIX"
  wine wineboot --init </dev/null >/dev/null 2>&1 || true
  wineserver -w  # the registry is written when that server ends
fi
# Already running (another run on the same prefix) is as good.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT INT TERM

# Each case spends most of its time waiting on Wine's processes, so twice
# as many run at once as there are processors (at most 16 on a shared host).
jobs=$(( $(nproc) * 2 ))
[ "$jobs" -gt 16 ] && jobs=16
start=$(date +%s)
status=0
python3 tests/e2e/run.py --wine wine --program "$build/gorva.exe" \
  --jobs "$jobs" "$@" tests/e2e/*.cases tests/windows/*.cases </dev/null || status=$?
echo "Wine suite: $(( $(date +%s) - start )) s"
exit $status
