#!/usr/bin/env bash
# Runs the command-line examples of the README's guide as a new user would: every command shown
# in an indented block (a "$ " prompt before it or not, its lines joined where they end in \),
# in the README's order, in one scratch folder, with the built talvane-resgen-cli first on the
# PATH. Each must exit 0 and leave the files it names written, and no two write the same file
# (one example would overwrite what another made). A command shown with a "$ " prompt shows
# what it prints: the lines after it in its block, none if none follow; the run must print
# exactly those. The commands are read from the README itself, so a changed README is a changed
# test.
# Usage: readme_commands_test.sh README CLI_DIR
set -uo pipefail

readme=$1 cli_dir=$(realpath "$2")
source "$(dirname "$0")/../support/shell_check.sh"

# One record a line, a letter and a tab before it: C a command, P a command shown with a
# prompt, O a line it prints. Code blocks are indented four spaces; a blank line or text ends
# what a command prints.
records() {
    awk '
        function command_start(text) { return text ~ /^    (\$ )?talvane-resgen-cli / }
        joining { rest = $0; sub(/^ +/, "", rest); line = line " " rest }
        !joining && command_start($0) {
            kind = ($0 ~ /^    \$ /) ? "P" : "C"
            line = substr($0, 5); sub(/^\$ /, "", line); joining = 1; printing = 0
        }
        joining {
            if (line ~ /\\$/) { sub(/ *\\$/, "", line); next }
            print kind "\t" line; joining = 0; printing = (kind == "P"); next
        }
        printing && /^    ./ { print "O\t" substr($0, 5); next }
        { printing = 0 }' "$1"
}

shown=() prompted=() prints=()
while IFS=$'\t' read -r kind text; do
    case $kind in
        C | P)
            shown+=("$text")
            prompted+=("$kind")
            prints+=("")
            ;;
        O) prints[${#shown[@]} - 1]+=$text$'\n' ;;
    esac
done < <(records "$readme")
# A guard against an extraction that finds nothing and passes for it.
check "the guide shows at least eight commands (found ${#shown[@]})" test "${#shown[@]}" -ge 8
samples=$(grep -c '^O' < <(records "$readme"))
check "the guide shows what some of them print (found $samples lines)" test "$samples" -ge 2

mkdir "$work/guide"
cd "$work/guide" || exit 1
export PATH=$cli_dir:$PATH
declare -A written_by=()
for i in "${!shown[@]}"; do
    command=${shown[$i]}
    n=$((i + 1))
    bash -c "$command" >"$work/printed" 2>&1
    status=$?
    check "README command $n exits 0 (it gave $status): $command" test "$status" = 0
    [ "$status" = 0 ] || sed 's/^/  /' "$work/printed" >&2
    if [ "${prompted[$i]}" = P ]; then
        printf '%s' "${prints[$i]}" >"$work/shown"
        check "README command $n prints what the README shows: $command" \
            cmp -s "$work/shown" "$work/printed"
        cmp -s "$work/shown" "$work/printed" || diff "$work/shown" "$work/printed" >&2
    fi
    # And the files it names are there, not empty, and its own.
    read -ra words <<<"$command"
    for j in "${!words[@]}"; do
        case ${words[$j]} in
            --output | --append | --preview | --svg)
                file=${words[$((j + 1))]}
                check "README command $n leaves $file written" test -s "$file"
                ;;
        esac
        case ${words[$j]} in
            --output | --preview | --svg)
                file=${words[$((j + 1))]}
                check "README command $n writes $file, which command ${written_by[$file]:-none} wrote" \
                    test -z "${written_by[$file]:-}"
                written_by[$file]=$n
                ;;
        esac
    done
done
finish
