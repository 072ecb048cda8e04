#!/usr/bin/env bash
# What a user expects of any command line: the examples of --help run as written, help and
# version work without a display, -V, and - for standard input and output.
# Usage: command_line_manners_test.sh PATH_TO_TALVANE_RESGEN_CLI PATH_TO_TALVANE_MAPVIEW
set -uo pipefail

cli=$(realpath "$1") mapview=$(realpath "$2")
source "$(dirname "$0")/../support/shell_check.sh"
not_grep() { ! grep -q "$@"; }

# The example commands of a help text, one a line, continuation lines joined: every indented
# line that starts with the program's name, and the lines its trailing backslashes carry on to.
examples_of() {
    sed -nE '/^ *(Example: *)?talvane-resgen-cli/,/[^\\]$/p' |
        sed -E 's/^ *(Example: *)?//' | sed -e ':a' -e '/\\$/N; s/\\\n *//; ta'
}
mkdir "$work/examples"
cd "$work/examples" || exit 1
# The main examples first: they make the map and the files those of check and map use.
for command in "" check map; do
    # shellcheck disable=SC2086 # no command is no word
    "$cli" $command --help | examples_of >"$work/examples.txt"
    check "${command:-talvane-resgen-cli} --help gives examples" test -s "$work/examples.txt"
    while read -r example; do
        read -ra words <<<"$example"
        "$cli" "${words[@]:1}" >"$work/out" 2>"$work/err"
        check "'$example' exits 0, not $?" test $? = 0
        check "'$example' warns of nothing: $(cat "$work/err")" test ! -s "$work/err"
        check "'$example' names no .dist of an empty name" not_grep ',\.dist,' "$work/out"
    done <"$work/examples.txt"
done
check "the examples made their files" test -s map.res -a -s c.res -a -s belt.svg -a -s map.svg
cd "$work" || exit 1

# Help and version end the program with 0, whether a display is there or not.
# A program | its options, each run alone.
while IFS='|' read -r program options; do
    for option in $options; do
        # Qt's own options are for the window and no hindrance to help.
        [ "$option" = -platform-help ] && option="-platform offscreen --help"
        # shellcheck disable=SC2086 # the option may be words
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${!program}" $option \
            >"$work/out" 2>"$work/err"
        status=$?
        check "$program $option without a display exits 0, not $status" test "$status" = 0
        check "$program $option prints" test -s "$work/out"
    done
done <<'EOF_CASES'
cli|--help -h --version -V
mapview|--help -h --help-all --version -v -platform-help
EOF_CASES
check "talvane-mapview --version" test "$("$mapview" --version)" = "talvane-mapview 1.00"
check "talvane-mapview --help gives its usage" grep -q "FILE" <<<"$("$mapview" --help)"
check "talvane-resgen-cli -V is --version" test "$("$cli" -V)" = "$("$cli" --version)"

# - is standard input for check and map, and standard output for the pictures and the lines.
run=(--band far --distribution belt --per-sphere 20 --radius 1500 --count 5 --seed 7)
"$cli" "${run[@]}" --output map.res
"$cli" map map.res --svg map.svg
check "--output - writes standard output, as no --output does" \
    test "$("$cli" "${run[@]}" --output -)" = "$(cat map.res)"
check "--output - makes no file named -" test ! -e -
check "check - reads standard input" \
    test "$("$cli" check - <map.res)" = "$("$cli" check map.res | sed 's/^map.res:/standard input:/')"
check "check - reads a pipe" test "$(cat map.res | "$cli" check -)" = "$("$cli" check - <map.res)"
check "map - --svg - reads a pipe once and writes the picture to standard output" \
    test "$(cat map.res | "$cli" map - --svg - | sed 's/standard input: /map.res: /')" = \
    "$(cat map.svg)"
check "map --svg - makes no file named -" test ! -e -
"$cli" "${run[@]}" --output lines.res --preview picture.svg
"$cli" "${run[@]}" --output lines2.res --preview - >stdout.svg
check "--preview - writes the picture of --preview FILE to standard output" \
    cmp -s picture.svg stdout.svg
check "--preview - leaves the lines as --preview FILE does" cmp -s lines.res lines2.res
printf 'Resources     Asteroid,0,0,0,Sphere,belt.dist,20,100000,3000,0,0,0,?\n' >wide.res
ball=(--shape ball --outer 100 --per-sphere 2 --radius 10 --count 3 --distribution d --min-gap 1)
"$cli" "${ball[@]}" --clear-of - <wide.res >/dev/null 2>&1
check "--clear-of - keeps clear of the spheres of standard input" test $? = 2
"$cli" "${ball[@]}" --clear-of - </dev/null >/dev/null
check "--clear-of - of an empty input keeps clear of nothing" test $? = 0
"$cli" "${run[@]}" --output ./- 2>/dev/null
check "--output ./- is a file named -" cmp -s map.res ./-
rm ./-

# Refused with status 2 before anything is read or written | the command, | what it says.
while IFS='|' read -r name command said; do
    eval "$command" >"$work/out" 2>"$work/err"
    status=$?
    check "$name: exits 2, not $status" test "$status" = 2
    check "$name: says '$said'" grep -qF -- "$said" "$work/err"
    check "$name: writes nothing to standard output" test ! -s "$work/out"
done <<'EOF_CASES'
lines and picture both on standard output|"$cli" "${run[@]}" --preview -|--preview - and the lines would both go to standard output
--output - with --preview -|"$cli" "${run[@]}" --output - --preview -|--preview - and the lines would both go to standard output
--append - |"$cli" "${run[@]}" --append -|--append - cannot add to standard output
standard input checked twice|"$cli" check - - <map.res|standard input can be read only once
--clear-of - twice|"$cli" "${ball[@]}" --clear-of - --clear-of - <map.res|--clear-of names the same file twice, - and -
--clear-of - that is the named one|"$cli" "${ball[@]}" --clear-of map.res --clear-of - <map.res|--clear-of names the same file twice, map.res and -
--clear-of - that is the --output file|"$cli" "${ball[@]}" --output map.res --clear-of - <map.res|--output and --clear-of name the same file
--preview - into the --output file|"$cli" "${run[@]}" --output map.res --preview - >>map.res|--preview - writes the picture to standard output, which goes to map.res
map --svg - into the map itself|"$cli" map map.res --svg - >>map.res|--svg - writes the picture to standard output, which goes to the resource file itself
map - --svg of the file standard input is|"$cli" map - --svg map.res <map.res|--svg names the resource file itself, map.res
EOF_CASES
check "the refusals left the map as it was" test "$(wc -l <map.res)" = 5

# A picture that standard output cannot take fails the run before the lines are put in place.
while IFS='|' read -r name command; do
    eval "$command" >/dev/full 2>"$work/err"
    status=$?
    check "$name: exits 1, not $status" test "$status" = 1
    check "$name: says so" \
        grep -qxF "standard output: cannot be written (No space left on device)" "$work/err"
done <<'EOF_CASES'
map --svg - onto a full disk|"$cli" map map.res --svg -
--preview - onto a full disk|"$cli" "${run[@]}" --output new.res --preview -
--preview - onto a full disk, appending|"$cli" "${run[@]}" --append map.res --preview -
EOF_CASES
check "the failed picture made no lines file" test ! -e new.res
check "the failed picture added no lines" test "$(wc -l <map.res)" = 5
check "the failed picture left no partial file" test -z "$(find . -name '.*talvane-*')"

# A file named in bytes that are not UTF-8 (another locale's name) opens in both programs. The
# window, offscreen, keeps its settings in the scratch folder and ends once it has drawn the map.
latin=$'caf\xe9.res'
cp map.res "$latin"
check "check reads a file whose name is not UTF-8" "$cli" check "$latin"
HOME="$work" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
    TALVANE_TEST_EXPORT="$work/latin.png" timeout 60 "$mapview" "$latin" >/dev/null 2>"$work/err"
check "the map window opens a file whose name is not UTF-8: $(cat "$work/err")" \
    test -s "$work/latin.png"

# Standard input and output that are one terminal or pipe are no file to protect.
check "map - --svg - with one pipe each way" \
    bash -c '"$1" map - --svg - <"$2" | grep -q "<svg"' _ "$cli" map.res
finish
