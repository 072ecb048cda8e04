#!/usr/bin/env bash
# Sources the installed bash completion of talvane-resgen-cli with Debian's bash-completion and
# checks what it offers for partial command lines, as bash would ask on Tab.
# Usage: completion_test.sh ROOT PATH_TO_TALVANE_RESGEN_CLI
set -uo pipefail

root=$1 cli=$(realpath "$2")
source "$(dirname "$0")/../support/shell_check.sh"
set +u # bash-completion is written for an interactive shell, where unset words are empty
source /usr/share/bash-completion/bash_completion
source "$root/usr/share/bash-completion/completions/talvane-resgen-cli"

mkdir -p "$work/files/pictures"
touch "$work/files/map.res" "$work/files/belt.res" "$work/files/map.svg"
cd "$work/files" || exit 1

# What Tab offers for LINE (the cursor at its end), sorted, one line. Words are split as bash
# splits them, so "--band=f" is the three words --band, = and f.
offered() {
    local line="talvane-resgen-cli $1"
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _talvane_resgen_cli talvane-resgen-cli "${COMP_WORDS[COMP_CWORD]}" \
        "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

# line typed | what Tab offers
while IFS='|' read -r line expected; do
    got=$(offered "$line")
    check "'$line' offers '$expected', not '$got'" test "$got" = "$expected"
done <<'EOF_CASES'
|check map
ch|check
--ba|--band
--band |close far really-close really-far
--band really-|really-close really-far
--band=f|far
--kind d|dustcloud
--sh|--shape
--shape |ball lane ring shell
--shape r|ring
--shape ring --inner 10 --o|--outer --output
--shape lane --to |
--t|--thickness --to
--kind asteroid --rate |0 1 2 3 4 5 6 7
--distribution |
--output |belt.res map.res map.svg pictures
--append m|map.res map.svg
--clear-of b|belt.res
--preview |map.svg pictures
--distribution check --cl|--clear-of
check |belt.res map.res map.svg pictures
check map.res --|--help --max-overlaps
check --max-overlaps |
check --m|--max-overlaps
map |belt.res map.res map.svg pictures
map map.res --s|--svg
map map.res --svg |map.svg pictures
EOF_CASES

# Every option of the real --help is offered after a dash, and so is every option of a
# subcommand's --help once the program has that subcommand (until then its --help is the
# program's own).
main_help=$("$cli" --help)
check "talvane-resgen-cli --help runs" test -n "$main_help"
for command in "" check map; do
    # shellcheck disable=SC2086 # no command is no word
    help=$("$cli" $command --help 2>/dev/null)
    [ -n "$command" ] && [ "$help" = "$main_help" ] && continue
    offers=" $(offered "$command${command:+ }--") "
    missing=()
    # The options listed, each at the start of its line; examples and prose are left out.
    for option in $(grep -oE -- '^ +(-[a-zA-Z],)?--[a-z][a-z-]+' <<<"$help" | grep -oE -- '--.*' |
        sort -u); do
        [[ $offers == *" $option "* ]] || missing+=("$option")
    done
    check "'${command:-talvane-resgen-cli} --' offers all of --help (missing: ${missing[*]})" \
        test ${#missing[@]} = 0
done
finish
