#!/bin/sh
# Checks a Debian package of Gorva as a user would get it: its control
# fields, its file list, and the program it installs. The package is unpacked
# with dpkg -x into a throwaway root and the installed program runs there,
# from an empty folder with a clean environment, on the database it ships;
# so does the bash completion it installs.
# The version of project() in CMakeLists.txt must be the package's version,
# the program's version line, the manual page's and the changelog's.
# lintian checks the package when it is installed; its errors and warnings
# fail the test, its informational tags are shown.
# Usage: package_test.sh SOURCE-DIR PACKAGE.deb
#        package_test.sh SOURCE-DIR --build CPACK BUILD-DIR   (builds it first)
# GORVA_NO_LINTIAN=1 leaves lintian out (for sanitizer builds).
set -eu
source=$(cd "$1" && pwd)
shift
root=$(mktemp -d "${TMPDIR:-/tmp}/gorva-package-XXXXXX")
trap 'rm -rf "$root"' EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}

version=$(sh "$source/scripts/version" "$source")
arch=$(dpkg --print-architecture)

if [ "$1" = --build ]; then
  "$2" -G DEB --config "$3/CPackConfig.cmake" -B "$root/out" >"$root/cpack.log" 2>&1 \
    || fail "cpack failed: $(cat "$root/cpack.log")"
  deb=$root/out/gorva_${version}_$arch.deb
  [ -f "$deb" ] || fail "cpack made no gorva_${version}_$arch.deb: $(ls "$root/out")"
else
  deb=$1
  [ "$(basename "$deb")" = "gorva_${version}_$arch.deb" ] \
    || fail "package file $deb is not named gorva_${version}_$arch.deb"
fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gorva ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', CMakeLists.txt says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
field Depends | grep -Eq '(^|, )libc6( |,|$)' || fail "Depends lacks libc6: '$(field Depends)'"
field Recommends | grep -Eq '(^|, )libedit2( |,|$)' || fail "Recommends lacks libedit2: '$(field Recommends)'"
field Depends | grep -q libedit && fail "libedit is a dependency, not a recommendation: '$(field Depends)'"

# The file list: everything under /usr, owned by root.
dpkg-deb -c "$deb" >"$root/list"
awk '$2 != "root/root"' "$root/list" | grep . && fail "files not owned by root/root"
awk '{ print $6 }' "$root/list" | grep -Ev '^\./(usr/.*)?$' && fail "files outside /usr"

dpkg -x "$deb" "$root/inst"
usr=$root/inst/usr
expect="bin/gorva share/gorva/definitions.gorva share/gorva/world.gorva
  share/gorva/locale_map.txt share/man/man1/gorva.1.gz
  share/doc/gorva/README.md share/doc/gorva/copyright share/doc/gorva/changelog.gz
  share/bash-completion/completions/gorva share/zsh/vendor-completions/_gorva
  share/fish/vendor_completions.d/gorva.fish"
[ -f "$source/docs/guide.md" ] && expect="$expect share/doc/gorva/guide.md"
for f in $expect; do
  [ -f "$usr/$f" ] || fail "the package has no /usr/$f"
done
[ -x "$usr/bin/gorva" ] || fail "/usr/bin/gorva is not executable"

# The copyright file: machine-readable, with the licence text of LICENSE.
head -n 1 "$usr/share/doc/gorva/copyright" \
  | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright does not start with the Format line"
grep -qx 'License: Expat' "$usr/share/doc/gorva/copyright" || fail "copyright has no License: Expat"
sed -n '/^Permission/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /' >"$root/licence"
sed -n '/^License: Expat$/,$p' "$usr/share/doc/gorva/copyright" | tail -n +2 | cmp -s - "$root/licence" \
  || fail "copyright does not hold the licence text of LICENSE"

run() {
  (cd "$root/work" && env -i PATH=/usr/bin:/bin HOME="$root/home" LANG=C.UTF-8 \
    ${ASAN_OPTIONS+ASAN_OPTIONS="$ASAN_OPTIONS"} \
    ${UBSAN_OPTIONS+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@")
}
mkdir -p "$root/work" "$root/home"
gorva=$usr/bin/gorva

# The installed program finds the database and locale map it ships, in
# ../share/gorva beside its own folder.
[ "$(run "$gorva" -U)" = "$usr/share/gorva/definitions.gorva" ] \
  || fail "installed gorva -U says '$(run "$gorva" -U)'"
run "$gorva" -I | grep -qxF "Found locale map '$usr/share/gorva/locale_map.txt'" \
  || fail "installed gorva finds no locale map in $usr/share/gorva"
out=$(run "$gorva" </dev/null 2>"$root/err") || fail "installed gorva exited with $?: $(cat "$root/err")"
[ -s "$root/err" ] && fail "installed gorva wrote to standard error: $(cat "$root/err")"
printf '%s\n' "$out" | head -n 1 | grep -Eq '^[1-9][0-9]* derar, [0-9]+ prefixes, [0-9]+ nonlinear derar$' \
  || fail "unexpected start-up output: $out"
out=$(run "$gorva" '3 ft' m 2>&1) || fail "3 ft in m failed: $out"
[ "$out" = "$(printf '\t* 0.9144\n\t/ 1.0936133')" ] || fail "3 ft in m gave: $out"
# shaku comes from world.gorva, which the main file includes.
out=$(run "$gorva" shaku m 2>&1) || fail "shaku in m failed: $out"
printf '%s\n' "$out" | grep -q '\* 0\.3030303' || fail "shaku in m gave: $out"

# The installed bash completion asks the installed program: unit systems
# from the database it ships, names through its search command.
complete() {
  run bash "$source/tests/completion/bash_complete.sh" \
    "$usr/share/bash-completion/completions/gorva" "$gorva $1" | sort | paste -sd ' '
}
[ "$(complete '-u planck')" = 'planck planck-red' ] || fail "bash completes -u planck with '$(complete '-u planck')'"
[ "$(complete "'2 furl")" = '2 furlong' ] || fail "bash completes '2 furl with '$(complete "'2 furl")'"

# One version everywhere.
[ "$(run "$gorva" -t -V)" = "Gorva version $version" ] || fail "gorva -t -V says '$(run "$gorva" -t -V)'"
gzip -dc "$usr/share/man/man1/gorva.1.gz" | grep -q "^\.TH GORVA 1 .*\"Gorva $version\"" \
  || fail "the manual page's .TH line does not say Gorva $version"
gzip -dc "$usr/share/doc/gorva/changelog.gz" | head -n 1 | grep -q "^gorva ($version) " \
  || fail "the changelog's first entry is not for $version"

if [ "${GORVA_NO_LINTIAN:-}" = 1 ]; then
  echo "package test: lintian left out (GORVA_NO_LINTIAN=1)"
elif command -v lintian >/dev/null 2>&1; then
  status=0
  lintian --fail-on none --display-info "$deb" >"$root/lintian" 2>"$root/lintian.err" || status=$?
  [ "$status" -eq 0 ] || fail "lintian failed ($status): $(cat "$root/lintian.err")"
  if [ -s "$root/lintian" ]; then
    echo "lintian says:"
    sed 's/^/  /' "$root/lintian"
  else
    echo "lintian says nothing"
  fi
  grep -Eq '^[EW]: ' "$root/lintian" && fail "lintian reports errors or warnings"
else
  echo "package test: lintian is not installed, so the package was not checked with it"
fi
echo "package test passed: gorva_${version}_$arch.deb"
