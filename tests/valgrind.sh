#!/bin/sh
# Runs the whole end-to-end suite with every run of the program under
# valgrind's memcheck: invalid reads and writes, uses of uninitialised
# values, and memory lost for good (definite or indirect leaks) all count.
#
#   tests/valgrind.sh [BUILD_DIR] [JOBS]
#
# BUILD_DIR holds a program built without sanitizers (default: build);
# JOBS is how many cases run at once (default 6). Each run writes its own
# valgrind log; the script prints every log that holds a report and exits 1
# when there is one or when a case fails.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/.." && pwd)
build=$(cd "${1:-$source/build}" && pwd)
jobs=${2:-6}
program="$build/gorva"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/gorva-valgrind.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The wrapper is what the cases run; the program itself still sees its own
# path (valgrind reports it as /proc/self/exe), so it finds its database.
# Valgrind writes to descriptor 9, opened by the wrapper, so that a case
# that closes standard output does not hand descriptor 1 to valgrind's log.
# A forked child (the pager's, which exits at once when the pager cannot
# be run) is not checked: its copy of the parent's memory is the parent's
# to free, and registers the exec attempt clobbered can hide the pointers.
cat >"$work/gorva" <<WRAPPER
#!/bin/sh
exec 9>"$work/vg.\$\$.log"
exec valgrind --tool=memcheck --quiet --error-exitcode=99 \\
  --child-silent-after-fork=yes --leak-check=full --errors-for-leak-kinds=definite,indirect \\
  --show-leak-kinds=definite,indirect --track-origins=yes \\
  --log-fd=9 "$program" "\$@"
WRAPPER
chmod +x "$work/gorva"

status=0
python3 "$here/e2e/run.py" --program "$work/gorva" --source "$source" \
  --jobs "$jobs" "$here"/e2e/*.cases || status=1

reports=0
for log in "$work"/vg.*.log; do
  [ -s "$log" ] || continue
  reports=$((reports + 1))
  echo "=== $log"
  cat "$log"
done
runs=$(ls "$work" | grep -c '^vg\.' || true)
echo "valgrind: $runs runs, $reports with a report"
[ "$reports" -eq 0 ] || status=1
exit $status
