#!/bin/sh
# Installs the built program into a temporary prefix and runs the installed
# copy from an empty folder with a clean environment: it must find its
# database and locale map in PREFIX/share/gorva. A copy of the program alone,
# with no database beside it or in a share folder, must fail with the
# message for a missing database.
# Usage: install_test.sh CMAKE BUILD-DIR
set -eu
cmake=$1
build=$2
root=$(mktemp -d "${TMPDIR:-/tmp}/gorva-install-XXXXXX")
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix
mkdir -p "$root/work" "$root/home" "$root/alone"

fail() {
  echo "install test: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/gorva" ] || fail "no $prefix/bin/gorva"
for f in definitions.gorva locale_map.txt; do
  [ -f "$prefix/share/gorva/$f" ] || fail "no $prefix/share/gorva/$f"
done
for f in guide.md database.md; do
  [ -f "$prefix/share/doc/gorva/$f" ] || fail "no $prefix/share/doc/gorva/$f"
done

run() {
  (cd "$root/work" && env -i PATH=/usr/bin:/bin HOME="$root/home" LANG=C.UTF-8 \
    ${ASAN_OPTIONS+ASAN_OPTIONS="$ASAN_OPTIONS"} \
    ${UBSAN_OPTIONS+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@")
}

# Interactive start-up on the installed database: counts line, prompt, and a
# line end at the end of input.
out=$(run "$prefix/bin/gorva" </dev/null 2>"$root/err") || fail "installed gorva exited with $?: $(cat "$root/err")"
[ -s "$root/err" ] && fail "installed gorva wrote to standard error: $(cat "$root/err")"
printf '%s\n' "$out" | head -n 1 | grep -Eq '^[1-9][0-9]* derar, [0-9]+ prefixes, [0-9]+ nonlinear derar$' \
  || fail "unexpected start-up output: $out"

# A one-shot conversion with the installed database.
out=$(run "$prefix/bin/gorva" '3 ft' m 2>"$root/err") || fail "conversion failed: $(cat "$root/err") $out"
printf '%s\n' "$out" | grep -q '\* 0\.9144' || fail "3 ft in m gave: $out"

# The program alone finds no database.
cp "$prefix/bin/gorva" "$root/alone/gorva"
if run "$root/alone/gorva" </dev/null >"$root/out" 2>"$root/err"; then
  fail "a program without a database succeeded"
fi
grep -qx "gorva: cannot find derar file 'definitions.gorva'" "$root/err" \
  || fail "unexpected message without a database: $(cat "$root/err")"

echo "install test passed"
