#!/usr/bin/env bash
# Makes the command line's manual page from its real help: help2man reads --help for the
# options, and the help of each subcommand, the examples and the tables at the end of --help
# are turned into sections of their own, so that the page cannot drift from the program.
# Usage: cli_manual_page.sh HELP2MAN PATH_TO_TALVANE_RESGEN_CLI INCLUDE.h2m OUTPUT.1
set -euo pipefail

help2man=$1 cli=$2 include=$3 output=$4
generated=$output.h2m

# Text as roff: backslashes and dashes as characters (so that examples copy as typed), and no
# line taken for a request.
roff() {
    sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\&&/"
}

# A subcommand's help: its description, then each option as a tagged paragraph, then its example.
command_section() {
    local command=$1
    printf '.SS "talvane\\-resgen\\-cli %s"\n' "$command"
    "$cli" "$command" --help | roff | awk '
        BEGIN { part = "about" }
        /^Usage:/ { sub(/^Usage: */, ""); printf ".PP\n.B %s\n.PP\n", $0; part = "gap"; next }
        /^(Positionals|Options):$/ { part = "options"; next }
        /^$/ { if (part == "options") part = "after"; next }
        part == "about" { print; next }
        part == "options" && /^  [^ ]/ {
            line = substr($0, 3)
            if (match(line, /   +/)) {
                printf ".TP\n.B %s\n%s\n", substr(line, 1, RSTART - 1), substr(line, RSTART + RLENGTH)
            } else {
                printf ".TP\n.B %s\n", line
            }
            next
        }
        part == "options" { sub(/^ +/, ""); print; next }
        part == "after" && /^Example: / {
            sub(/^Example: */, "")
            printf ".PP\nExample:\n.PP\n.nf\n.RS\n%s\n.RE\n.fi\n", $0
            next
        }
        part == "after" { print ".PP"; print }
    '
}

# The blocks that end --help, between blank lines: the examples, titled tables, and notes.
footer() {
    "$cli" --help | awk '/^Examples:$/ { on = 1 } on'
}

{
    echo '[COMMANDS]'
    echo 'Without a subcommand the options above write lines; these read resource files.'
    for command in check map; do
        command_section "$command"
    done

    echo '[=EXAMPLES]'
    footer | awk '/^$/ { exit } NR > 1' | roff | awk '
        function close_block() { if (open) { print ".RE\n.fi"; open = 0 } }
        /^    / { if (!open) { print ".PP\n.nf\n.RS"; open = 1 } sub(/^    /, ""); print; next }
        { close_block(); sub(/^ +/, ""); print ".PP"; print }
        END { close_block() }
    '

    echo '[BANDS AND SHAPES]'
    # Each titled block: its title ("Bands (what its rows give):") as a subsection, its
    # indented rows as they are, and the lines after them as a paragraph.
    footer | awk 'BEGIN { RS = ""; ORS = "\n\n" } NR > 1 && /^[A-Z][^\n]*:\n/' | roff | awk '
        function close_block() { if (open) { print ".RE\n.fi"; open = 0 } }
        /^$/ { close_block(); title = 1; next }
        NR == 1 || title {
            title = 0
            sub(/:$/, "")
            name = $0; rest = ""
            if (match($0, / \(/)) { name = substr($0, 1, RSTART - 1); rest = substr($0, RSTART + 2); sub(/\)$/, "", rest) }
            printf ".SS \"%s\"\n", name
            if (rest != "") printf "%s%s.\n", toupper(substr(rest, 1, 1)), substr(rest, 2)
            next
        }
        /^  / { if (!open) { print ".PP\n.nf\n.RS"; open = 1 } sub(/^  /, ""); print; next }
        { if (open) { close_block(); print ".PP" } print }
        END { close_block() }
    '

    # The notes that close --help: an untitled block.
    echo '[>DESCRIPTION]'
    footer | awk 'BEGIN { RS = ""; ORS = "\n\n" } NR > 1 && !/^[A-Z][^\n]*:\n/' | roff |
        awk 'BEGIN { RS = "" } { print ".PP"; print }'
} >"$generated"

"$help2man" --no-info --section=1 \
    "--name=write Talvane resource file lines that place spheres at random" \
    --include="$generated" --include="$include" --output="$output" "$cli"
