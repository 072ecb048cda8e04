#!/usr/bin/env bash
# Renders the installed manual pages as man would and fails on any groff warning; the command
# line's page must hold every option of the real --help.
# Usage: manual_pages_test.sh ROOT PATH_TO_TALVANE_RESGEN_CLI
set -uo pipefail

root=$1 cli=$2
source "$(dirname "$0")/support/shell_check.sh"

pages=$root/usr/share/man/man1
# Renders a page to $work/PAGE.txt; groff's warnings land in $work/PAGE.err.
render() {
    zcat "$pages/$1.1.gz" | groff -man -Tutf8 -ww -P-bou 2>"$work/$1.err" >"$work/$1.txt"
}
for page in talvane-resgen talvane-resgen-cli talvane-mapview; do
    check "$page.1.gz is installed" test -f "$pages/$page.1.gz"
    render "$page"
    check "$page.1 renders without warnings" test ! -s "$work/$page.err"
    cat "$work/$page.err" >&2
    # lexgrog reads the NAME section as mandb does for whatis and apropos.
    check "$page.1 has a NAME line for whatis" lexgrog "$pages/$page.1.gz" >/dev/null
    check "$page.1 names another page" grep -qE 'talvane-resgen(-cli)?\(1\)' "$work/$page.txt"
done

missing=()
for option in $("$cli" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
    grep -qe "$option" "$work/talvane-resgen-cli.txt" || missing+=("$option")
done
check "talvane-resgen-cli.1 holds every option of --help (missing: ${missing[*]})" \
    test ${#missing[@]} = 0
check "talvane-resgen-cli.1 gives the version" \
    grep -qF "$("$cli" --version)" "$work/talvane-resgen-cli.txt"
finish
