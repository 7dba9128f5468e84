#!/bin/bash
# Completes one command line with gorva's bash completion and prints the
# words offered, one a line. The line is split into COMP_WORDS as bash
# does (at blanks outside quotes, and '=' as a word of its own), and the
# function gets the command, the word being completed (without an opening
# quote, as readline hands it over) and the word before it.
# Usage: bash_complete.sh COMPLETION-FILE 'command line'
source "$1" || exit 1
[[ $(complete -p gorva) == 'complete -F _gorva gorva' ]] \
  || { echo "the completion file registers no _gorva for gorva" >&2; exit 1; }

line=$2 w= q=
COMP_WORDS=()
for ((i = 0; i < ${#line}; i++)); do
  c=${line:i:1}
  if [[ -n $q ]]; then
    w+=$c
    [[ $c == "$q" ]] && q=
    continue
  fi
  case $c in
    ' ') [[ -n $w ]] && COMP_WORDS+=("$w"); w= ;;
    '=') [[ -n $w ]] && COMP_WORDS+=("$w"); COMP_WORDS+=('='); w= ;;
    \' | \") q=$c; w+=$c ;;
    *) w+=$c ;;
  esac
done
COMP_WORDS+=("$w")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
cur=${COMP_WORDS[COMP_CWORD]}
cur=${cur#[\'\"]}
_gorva "${COMP_WORDS[0]}" "$cur" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
