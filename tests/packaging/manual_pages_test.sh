#!/usr/bin/env bash
# Renders the installed manual pages as man would and fails on any groff warning; the command
# line's page must hold every option of the real --help and of each subcommand's, its tables,
# and examples that run as written.
# Usage: manual_pages_test.sh ROOT PATH_TO_TALVANE_RESGEN_CLI PATH_TO_TALVANE_MAPVIEW
set -uo pipefail

root=$1 cli=$(realpath "$2") mapview=$(realpath "$3")
source "$(dirname "$0")/../support/shell_check.sh"

pages=$root/usr/share/man/man1
# Renders a page to $work/PAGE.txt; groff's warnings land in $work/PAGE.err. PAGE.wide is
# the page with a paragraph a line and no hyphenation, for finding texts in it.
render() {
    zcat "$pages/$1.1.gz" | groff -man -Tutf8 -ww -P-bou 2>"$work/$1.err" >"$work/$1.txt"
    zcat "$pages/$1.1.gz" | groff -man -Tutf8 -P-bou -rLL=5000n -rHY=0 >"$work/$1.wide"
}
for page in talvane-resgen talvane-resgen-cli talvane-mapview; do
    check "$page.1.gz is installed" test -f "$pages/$page.1.gz"
    render "$page"
    check "$page.1 renders without warnings" test ! -s "$work/$page.err"
    cat "$work/$page.err" >&2
    # lexgrog reads the NAME section as mandb does for whatis and apropos.
    check "$page.1 has a NAME line for whatis" lexgrog "$pages/$page.1.gz" >/dev/null
    for other in talvane-resgen talvane-resgen-cli talvane-mapview; do
        [ "$other" = "$page" ] ||
            check "$page.1 names $other(1)" grep -qF "$other(1)" "$work/$page.txt"
    done
done

# Every option a help lists, long and short, is in the page.
for help in "talvane-resgen-cli|$cli --help" "talvane-resgen-cli|$cli check --help" \
    "talvane-resgen-cli|$cli map --help" "talvane-mapview|$mapview --help"; do
    page=${help%%|*} command=${help#*|}
    missing=()
    for option in $($command | grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' | grep -oE -- '-.*' |
        sort -u); do
        grep -qe "$option" "$work/$page.wide" || missing+=("$option")
    done
    check "$page.1 holds every option of $(basename "${command% *}")${command##*/* } (missing: ${missing[*]})" \
        test ${#missing[@]} = 0
done
# What each option does, as its help says it, is in the page whole.
descriptions() { # the text of each option and argument a help lists, its lines joined
    awk 'function flush() { if (text != "") print text; text = "" }
        /^(Options|Positionals):$/ { on = 1; next }
        /^$/ || /^[^ ]/ { flush(); on = 0; next }
        !on { next }
        /^  [^ ]/ {
            flush(); line = substr($0, 3)
            if (match(line, /   +/)) text = substr(line, RSTART + RLENGTH)
            next
        }
        { sub(/^ +/, ""); text = text == "" ? $0 : text " " $0 }
        END { flush() }'
}
for command in "" check map; do
    # shellcheck disable=SC2086 # no command is no word
    while read -r text; do
        check "talvane-resgen-cli.1 says of ${command:-an option}: $text" \
            grep -qF -- "$text" "$work/talvane-resgen-cli.wide"
    done < <("$cli" $command --help | descriptions)
done
for section in COMMANDS "BANDS AND SHAPES" "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    check "talvane-resgen-cli.1 has $section" grep -qx "$section" "$work/talvane-resgen-cli.txt"
done
# The tables of --help, row by row as printed.
while read -r row; do
    check "talvane-resgen-cli.1 holds the row '$row'" grep -qF -- "$row" "$work/talvane-resgen-cli.wide"
done < <("$cli" --help | awk 'BEGIN { RS = "" } /^(Bands|Shapes)/' | grep '^  ' | sed 's/^ *//')
for status in 0 1 2 "128 \\+ N"; do
    check "talvane-resgen-cli.1 explains exit status $status" \
        grep -qE "^ {7}$status( |\$)" "$work/talvane-resgen-cli.txt"
done

# The page's examples are those of --help, and run as written in an empty folder: the
# EXAMPLES first, as they make the map, then those of the subcommands.
examples_in() { # indent: the command lines indented so far, continuation lines joined
    grep -E "^ {$1,}(talvane-resgen-cli|  )" | sed -E 's/^ +//' |
        sed -e ':a' -e '/\\$/N; s/\\\n *//; ta' | grep '^talvane-resgen-cli '
}
{
    sed -n '/^EXAMPLES$/,/^[A-Z]/p' "$work/talvane-resgen-cli.txt" | examples_in 10
    sed -n '/^COMMANDS$/,/^[A-Z]/p' "$work/talvane-resgen-cli.txt" | examples_in 10
} >"$work/page-examples"
for command in "" check map; do
    # shellcheck disable=SC2086 # no command is no word
    "$cli" $command --help | sed -E 's/^Example: /    /' | examples_in 4
done >"$work/help-examples"
check "talvane-resgen-cli.1 gives examples" test -s "$work/page-examples"
check "talvane-resgen-cli.1 gives the examples of --help" \
    diff <(sort "$work/page-examples") <(sort "$work/help-examples")
mkdir "$work/examples"
while read -r example; do
    read -ra words <<<"$example"
    (cd "$work/examples" && "$cli" "${words[@]:1}" >/dev/null 2>"$work/err")
    check "'$example' of the page exits 0, not $?" test $? = 0
    check "'$example' of the page warns of nothing: $(cat "$work/err")" test ! -s "$work/err"
done <"$work/page-examples"
check "talvane-resgen-cli.1 gives the version" \
    grep -qF "$("$cli" --version)" "$work/talvane-resgen-cli.txt"
finish
