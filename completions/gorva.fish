# Fish completion for gorva: the options and their arguments, and derar
# names inside expressions, shown with their definitions. Names, unit
# systems and locales are asked of the program being completed (its search
# command, the database file that -U names, the locale map that -I names),
# so they follow the database in use.
# Installed as share/fish/vendor_completions.d/gorva.fish.

# The program being completed, then the options of its command line that
# change which names there are (files, unit system, locale).
function __gorva_command
    set -l words (commandline -opc)
    command -q -- $words[1]; or return 1
    echo $words[1]
    set -l i 2
    while test $i -le (count $words)
        switch $words[$i]
            case -f --file -u --derar -l --locale
                if test $i -lt (count $words)
                    echo $words[$i]
                    echo $words[(math $i + 1)]
                end
                set i (math $i + 1)
            case '--file=*' '--derar=*' '--locale=*'
                echo $words[$i]
        end
        set i (math $i + 1)
    end
end

# The unit systems of the database's "!var GORVA_SYSTEM" lines.
function __gorva_systems
    set -l prog (__gorva_command)[1]; or return
    set -l file ($prog -U 2>/dev/null)
    test -f "$file"; or return
    string match -r '^!var\s+GORVA_SYSTEM\s.*' <$file | string replace -r '#.*' '' \
        | string replace -r '^!var\s+GORVA_SYSTEM\s+' '' | string split -n ' '
end

# The names of the locale map that the program finds (-I names it).
function __gorva_locales
    set -l prog (__gorva_command)[1]; or return
    set -l map (string replace -rf "^Found locale map '(.*)'\$" '$1' ($prog -I 2>/dev/null))
    test -f "$map"; or return
    string replace -r '#.*' '' <$map | string match -re '\t' | string replace -a ' ' '' \
        | string split \t | sort -u
end

# Derar names for the name at the end of the current expression word, with
# the word's beginning kept; each with its definition as the description.
function __gorva_names
    # Inside an open quote fish matches against the text after the quote.
    set -l token (string replace -r '^[\'"]' '' -- (commandline -ct))
    set -l name (string match -r '[^][:space:]\'"+*/|^()~;,=!<>-]*$' -- $token | string replace -r '^[0-9.]+' '')
    test -n "$name"; or return
    set -l head (string sub -l (math (string length -- $token) - (string length -- $name)) -- $token)
    set -l cmd (__gorva_command); or return
    set -l n (string length -- $name)
    for line in (printf 'search %s\n' $name | $cmd -q 2>/dev/null)
        set -l parts (string split -m 1 ' ' -- $line)
        test "$line" != 'No matching derar found.'; or continue
        test (string sub -l $n -- $parts[1]) = $name; or continue
        printf '%s%s\t%s\n' $head $parts[1] (string trim -- "$parts[2]")
    end
end

complete -c gorva -f
complete -c gorva -n 'not string match -q -- "-*" (commandline -ct)' -a '(__gorva_names)'
complete -c gorva -s h -l help -d 'Show the usage text and exit'
complete -c gorva -s c -l check -d 'Check that all derar reduce to primitive derar'
complete -c gorva -l check-verbose -d 'Like --check, listing derar as they are checked'
complete -c gorva -l verbose-check -d 'Like --check, listing derar as they are checked'
complete -c gorva -s d -l digits -x -a max -d 'Digits of output'
complete -c gorva -s e -l exponential -d 'Exponential format output'
complete -c gorva -s f -l file -r -F -d 'Derar data file'
complete -c gorva -s L -l log -r -F -d 'File to log conversions'
complete -c gorva -s l -l locale -x -a '(__gorva_locales)' -d 'Locale for the database'
complete -c gorva -s m -l minus -d "Make '-' a subtraction operator"
complete -c gorva -l oldstar -d "Give '*' precedence over '/'"
complete -c gorva -l newstar -d "Give '*' the precedence of '/'"
complete -c gorva -s n -l nolists -d 'Disable conversion to unit lists'
complete -c gorva -s S -l show-factor -d 'Show a non-unity factor before 1|x'
complete -c gorva -l conformable -d 'Show all conformable derar'
complete -c gorva -s o -l output-format -x -d 'printf numeric output format'
complete -c gorva -s p -l product -d "Make '-' a product operator"
complete -c gorva -s q -l quiet -d 'Suppress prompting'
complete -c gorva -l silent -d 'Suppress prompting'
complete -c gorva -s s -l strict -d 'Suppress reciprocal unit conversion'
complete -c gorva -s v -l verbose -d 'More verbose output'
complete -c gorva -l compact -d "Suppress printing of tab, '*' and '/'"
complete -c gorva -s 1 -l one-line -d 'Suppress the second line of output'
complete -c gorva -s t -l terse -d 'Terse output'
complete -c gorva -s r -l round -d 'Round the last element of unit list output'
complete -c gorva -s U -l unitsfile -d 'Show the derar data file name and exit'
complete -c gorva -s u -l derar -x -a '(__gorva_systems)' -d 'Unit system'
complete -c gorva -s V -l version -d 'Show the version and data file names'
complete -c gorva -s I -l info -d 'Show version, files and program properties'
