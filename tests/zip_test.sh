#!/bin/sh
# Checks the Windows zip of Gorva as a user would unpack it: gorva.exe in
# bin\, the database and locale map in share\gorva\, README, LICENSE and
# the manual page (as text or HTML) of the version in CMakeLists.txt;
# then, when Wine is installed, the unpacked program runs from an empty
# folder on the database it ships and says the version of project() in
# CMakeLists.txt. Without Wine only the contents are checked, and it says so.
# Usage: zip_test.sh SOURCE-DIR gorva-VERSION-windows-x64.zip
set -eu
source=$(cd "$1" && pwd)
zip=$2
root=$(mktemp -d "${TMPDIR:-/tmp}/gorva-zip-XXXXXX")
trap 'rm -rf "$root"' EXIT

fail() {
  echo "zip test: $*" >&2
  exit 1
}

version=$(sh "$source/scripts/version" "$source")
[ "$(basename "$zip")" = "gorva-$version-windows-x64.zip" ] \
  || fail "$zip is not named gorva-$version-windows-x64.zip"
unzip -q "$zip" -d "$root/unpacked" || fail "cannot unpack $zip"

# The zip may hold the tree directly or inside one folder.
top=$root/unpacked
if [ ! -d "$top/bin" ] && [ "$(ls "$top" | wc -l)" -eq 1 ]; then
  top=$top/$(ls "$top")
fi
for f in bin/gorva.exe share/gorva/definitions.gorva share/gorva/locale_map.txt; do
  [ -f "$top/$f" ] || fail "the zip has no $f"
done
ls "$top" | grep -qi '^readme' || fail "the zip has no README"
# The manual page goes along as text (or HTML) and names the same version.
man=$(grep -l 'GORVA(1)' "$top"/* 2>/dev/null | head -n 1) || true
[ -n "$man" ] || fail "the zip has no manual page (a file with GORVA(1) in its top folder)"
tr -d '\r' <"$man" | grep -q "Gorva $version" \
  || fail "the manual page $(basename "$man") in the zip does not say Gorva $version"
ls "$top" | grep -qi '^licen[cs]e' || fail "the zip has no LICENSE"

if ! command -v wine >/dev/null 2>&1; then
  echo "zip test: wine is not installed, so only the zip's contents were checked"
  exit 0
fi
export WINEPREFIX="$root/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$root/work"
run() {
  (cd "$root/work" && env -u VIVIRUVED -u MYVIVIRUVED -u GORVALOCALEMAP \
    wine "$top/bin/gorva.exe" "$@" </dev/null 2>"$root/err" | tr -d '\r')
}
out=$(run '3 ft' m) || fail "3 ft in m failed under wine: $(cat "$root/err")"
[ "$out" = "$(printf '\t* 0.9144\n\t/ 1.0936133')" ] || fail "3 ft in m gave: $out"
out=$(run shaku m) || fail "shaku in m failed under wine: $(cat "$root/err")"
printf '%s\n' "$out" | grep -q '\* 0\.3030303' || fail "shaku in m gave: $out"
[ "$(run -t -V)" = "Gorva version $version" ] || fail "gorva.exe -t -V says '$(run -t -V)'"
wineserver -k 2>/dev/null || true
echo "zip test passed: $(basename "$zip")"
