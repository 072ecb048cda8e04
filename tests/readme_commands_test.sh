#!/usr/bin/env bash
# Runs the command-line examples of the README's guide as a new user would: every command shown
# in an indented block (a "$ " prompt before it or not, its lines joined where they end in \),
# in the README's order, in one scratch folder, with the built talvane-resgen-cli first on the
# PATH. Each must exit 0 and leave the files it names written. The commands are read from the
# README itself, so a changed README is a changed test.
# Usage: readme_commands_test.sh README CLI_DIR
set -uo pipefail

readme=$1 cli_dir=$(realpath "$2")
source "$(dirname "$0")/support/shell_check.sh"

# One command a line: code blocks are indented four spaces; a line of output after a "$ "
# command is not a command.
commands() {
    awk '
        joining { rest = $0; sub(/^ +/, "", rest); line = line " " rest }
        !joining && /^    (\$ )?talvane-resgen-cli / { line = substr($0, 5); sub(/^\$ /, "", line); joining = 1 }
        joining {
            if (line ~ /\\$/) { sub(/ *\\$/, "", line); next }
            print line; joining = 0
        }' "$1"
}

mapfile -t shown < <(commands "$readme")
# A guard against an extraction that finds nothing and passes for it.
check "the guide shows at least eight commands (found ${#shown[@]})" test "${#shown[@]}" -ge 8

mkdir "$work/guide"
cd "$work/guide" || exit 1
export PATH=$cli_dir:$PATH
for i in "${!shown[@]}"; do
    command=${shown[$i]}
    errors=$(bash -c "$command" 2>&1 >/dev/null)
    status=$?
    check "README command $((i + 1)) exits 0 (it gave $status): $command" test "$status" = 0
    [ "$status" = 0 ] || printf '  %s\n' "$errors" >&2
    # And the files it names are there, not empty.
    read -ra words <<<"$command"
    for j in "${!words[@]}"; do
        case ${words[$j]} in
            --output | --append | --preview | --svg)
                file=${words[$((j + 1))]}
                check "README command $((i + 1)) leaves $file written" test -s "$file"
                ;;
        esac
    done
done
finish
