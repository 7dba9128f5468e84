# Bash completion for gorva: the options and their arguments, and derar
# names inside expressions. Names, unit systems and locales are asked of the
# program being completed (its search command, the database file that -U
# names, the locale map that -I names), so they follow the database in use.
# Installed as share/bash-completion/completions/gorva.

# The options that gorva takes; _gorva_argopts take an argument.
_gorva_longopts='--check --check-verbose --compact --conformable --derar --digits
  --exponential --file --help --info --locale --log --minus --newstar --nolists
  --oldstar --one-line --output-format --product --quiet --round --show-factor
  --silent --strict --terse --unitsfile --verbose --verbose-check --version'
_gorva_shortopts='-1 -I -L -S -U -V -c -d -e -f -h -l -m -n -o -p -q -r -s -t -u -v'
_gorva_argopts='-d --digits -f --file -l --locale -L --log -o --output-format -u --derar'

# The unit systems that the database offers to -u: the values of its
# "!var GORVA_SYSTEM" lines, in the main file that the program uses.
_gorva_systems()
{
  local file
  file=$("$1" -U 2>/dev/null) || return
  [[ -f $file ]] || return
  sed -n 's/#.*//; s/^!var[[:space:]]\{1,\}GORVA_SYSTEM[[:space:]]\{1,\}//p' "$file" | tr -s ' \t' '\n\n'
}

# The locale names of the locale map that the program finds (-I names it):
# the system names on the left and the database's names on the right.
_gorva_locales()
{
  local map
  map=$("$1" -I 2>/dev/null | sed -n "s/^Found locale map '\(.*\)'\$/\1/p")
  [[ -f $map ]] || return
  sed 's/#.*//' "$map" | awk -F '\t' 'NF >= 2 { gsub(/ /, ""); print $1; print $2 }'
}

# The derar names that begin with $2, from the program's search command;
# the remaining arguments are options for the program (-f, -u, -l of the
# command line being completed).
_gorva_names()
{
  local prog=$1 prefix=$2 name rest
  shift 2
  printf 'search %s\n' "$prefix" | "$prog" -q "$@" 2>/dev/null |
    while read -r name rest; do
      [[ $name == "$prefix"* && "$name $rest" != 'No matching derar found.' ]] && printf '%s\n' "$name"
    done
}

# A word of the command line as the program will see it, for the simple
# forms: one pair of enclosing quotes removed, a leading ~/ expanded.
_gorva_unquote()
{
  local w=$1
  if [[ $w == \'*\' || $w == \"*\" ]] && ((${#w} >= 2)); then
    w=${w:1:${#w}-2}
  fi
  [[ $w == '~/'* ]] && w=$HOME/${w#'~/'}
  printf '%s' "$w"
}

_gorva()
{
  local prog=$1 cur=$2 prev=$3 opt= i w
  COMPREPLY=()
  [[ $prog == '~/'* ]] && prog=$HOME/${prog#'~/'}

  # --file=NAME: bash splits the word at '=' (COMP_WORDBREAKS).
  if [[ $cur == '=' && ${COMP_WORDS[COMP_CWORD - 1]} == --* ]]; then
    opt=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  elif [[ $prev == '=' && ${COMP_WORDS[COMP_CWORD - 2]} == --* ]]; then
    opt=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ " $_gorva_argopts " == *" $prev "* ]]; then
    opt=$prev
  fi
  case $opt in
    -f | --file | -L | --log)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
    -u | --derar)
      mapfile -t COMPREPLY < <(compgen -W "$(_gorva_systems "$prog")" -- "$cur")
      return ;;
    -l | --locale)
      mapfile -t COMPREPLY < <(compgen -W "$(_gorva_locales "$prog" | sort -u)" -- "$cur")
      return ;;
    -d | --digits)
      mapfile -t COMPREPLY < <(compgen -W max -- "$cur")
      return ;;
    -o | --output-format)
      return ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$_gorva_longopts $_gorva_shortopts" -- "$cur")
    return
  fi

  # An expression: complete the name at its end. What precedes the name (a
  # number, operators, other names) stays as it is.
  local name=${cur##*[[:space:]\'\"+*/|^()~;,=!<>-]}
  local head=${cur%"$name"}
  while [[ $name == [0-9.]* ]]; do
    head+=${name:0:1}
    name=${name:1}
  done
  [[ -n $name ]] || return

  # Definitions files, unit system and locale of the command line decide
  # which names there are. Their words are only unquoted, never evaluated.
  local -a args=() names=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    case $w in
      -f | --file | -u | --derar | -l | --locale)
        [[ ${COMP_WORDS[i + 1]} == '=' ]] && ((i++))
        ((i + 1 < COMP_CWORD)) && args+=("$w" "$(_gorva_unquote "${COMP_WORDS[i + 1]}")")
        ((i++)) ;;
    esac
  done
  mapfile -t names < <(_gorva_names "$prog" "$name" "${args[@]}")
  for w in "${names[@]}"; do
    COMPREPLY+=("$head$w")
  done
}
complete -F _gorva gorva
