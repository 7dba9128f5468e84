#!/bin/sh
# Runs the completion cases of cases.txt in one shell against the built
# program: bash through bash_complete.sh (which calls the completion
# function as readline would), fish through its complete -C, and zsh in a
# real interactive shell inside tmux, where a wrapper of compadd records the
# words offered. Prints one report per failing case and "N passed, N
# failed"; exits 77 (skipped) when the shell, or tmux for zsh, is missing.
# Usage: run.sh bash|zsh|fish PROGRAM SOURCE-DIR
set -eu
shell=$1
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
source=$(cd "$3" && pwd)
here=$source/tests/completion
fixtures=$source/tests/fixtures/completion

if ! command -v "$shell" >/dev/null 2>&1; then
  echo "completion test: $shell is not installed, so its completion is not tested"
  exit 77
fi
if [ "$shell" = zsh ] && ! command -v tmux >/dev/null 2>&1; then
  echo "completion test: tmux is not installed, so the zsh completion is not tested"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/gorva-completion-XXXXXX")
socket=gorva-completion-$$
cleanup() {
  [ "$shell" = zsh ] && tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# The program is found as "gorva" on PATH; the cases run in a folder of
# their own, with the fixture database and locale map.
mkdir -p "$tmp/bin" "$tmp/cwd/logs" "$tmp/home"
ln -s "$program" "$tmp/bin/gorva"
cp "$fixtures/derar.gorva" "$fixtures/extra.gorva" "$tmp/cwd/"
PATH=$tmp/bin:$PATH
HOME=$tmp/home
VIVIRUVED=$fixtures/derar.gorva
GORVALOCALEMAP=$fixtures/map.txt
export PATH HOME VIVIRUVED GORVALOCALEMAP
unset MYVIVIRUVED GORVA_SYSTEM
cd "$tmp/cwd"

# wait_for MARK: waits up to thirty seconds (a loaded CI machine) for the zsh
# session to write MARK.
wait_for() {
  i=0
  until grep -qx "$1" "$tmp/hits" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 600 ] || { echo "zsh did not write $1 within thirty seconds" >&2; return 1; }
    sleep 0.05
  done
}

if [ "$shell" = zsh ]; then
  # An interactive zsh with only the completion under test; compadd records
  # each word it would offer (with the part of the word that the completion
  # set aside, such as the number before a name) in $tmp/hits.
  cat >"$tmp/zshrc" <<EOF
PS1='%% '
fpath=($source/completions \$fpath)
autoload -Uz compinit && compinit -u -D
compadd() {
  if [[ " \$* " != *' -O '* && " \$* " != *' -A '* && " \$* " != *' -D '* ]]; then
    local -a hits
    builtin compadd -O hits "\$@"
    (( \$#hits )) && print -rl -- \${IPREFIX}\${^hits} >>$tmp/hits
  fi
  builtin compadd "\$@"
}
EOF
  tmux -L "$socket" new-session -d -x 200 -y 50 "zsh -f -i"
  tmux -L "$socket" send-keys "source $tmp/zshrc; print -r -- @@ready >$tmp/hits" Enter
  wait_for @@ready || exit 1
fi

# complete LINE: the words offered for the last word of LINE, one a line.
complete() {
  case $shell in
    bash) bash "$here/bash_complete.sh" "$source/completions/gorva.bash" "$1" ;;
    fish) GORVA_LINE=$1 fish --no-config -c \
            "source $source/completions/gorva.fish; complete -C \"\$GORVA_LINE\"" ;;
    zsh)
      : >"$tmp/hits"
      # Keys are read in order: the end mark is written once the completion
      # has finished.
      tmux -L "$socket" send-keys -l "$1"
      tmux -L "$socket" send-keys Tab C-e C-u
      tmux -L "$socket" send-keys -l "print -r -- @@end$n >>$tmp/hits"
      tmux -L "$socket" send-keys Enter
      wait_for "@@end$n" || return 1
      grep -vx "@@end$n" "$tmp/hits" ;;
  esac
}

normalize() {
  sed 's/	.*//; s:/$::; s/^--[a-z-]*=//' | grep . | sort -u
}

n=0
passed=0
failed=0
while IFS= read -r case; do
  case $case in '' | '#'*) continue ;; esac
  n=$((n + 1))
  line=${case%%|*}
  want=${case#*|}
  case $want in
    -) want= ;;
    @help) want=$("$program" --help | grep -o -- '--[a-z][a-z-]*') ;;
    @all) want=$("$program" --help | sed -n 's/^ *\(-[A-Za-z0-9]\),.*/\1/p'
                 "$program" --help | grep -o -- '--[a-z][a-z-]*') ;;
    *) want=$(printf '%s\n' "$want" | sed 's/, /\n/g') ;;
  esac
  got=$(complete "$line" 2>"$tmp/err" | normalize) || true
  want=$(printf '%s\n' "$want" | normalize)
  if [ "$got" = "$want" ] && [ ! -s "$tmp/err" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL [$shell] $line|"
    echo "  wanted: $(printf '%s\n' "$want" | paste -sd '|')"
    echo "  got:    $(printf '%s\n' "$got" | paste -sd '|')"
    [ -s "$tmp/err" ] && sed 's/^/  error: /' "$tmp/err"
  fi
done <"$here/cases.txt"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
