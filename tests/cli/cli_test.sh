#!/usr/bin/env bash
# Runs talvane-resgen-cli as a map maker would and checks its lines, files and exit statuses.
# Usage: cli_test.sh PATH_TO_TALVANE_RESGEN_CLI
set -uo pipefail

cli=$1
source "$(dirname "$0")/../support/shell_check.sh"

belt=(--band far --per-sphere 20 --radius 1500 --distribution belt)
lines() { tr -cd '\n' | wc -c; }
field() { cut -d, -f"$1" | tr -d '\r' | sort -u | tr '\n' ' '; }

# Exact lines for a seed, repeated byte for byte; another seed differs.
printf 'Resources     Asteroid,419600,406350,3680,Sphere,belt.dist,20,1500,3000,0,0,0,?\r
Resources     Asteroid,-258050,201850,750,Sphere,belt.dist,20,1500,3000,0,0,0,?\r
Resources     Asteroid,35200,-172500,-9450,Sphere,belt.dist,20,1500,3000,0,0,0,?\r
' >"$work/expected"
"$cli" "${belt[@]}" --count 3 --seed 7 >"$work/a"
"$cli" "${belt[@]}" --count 3 --seed 7 >"$work/b"
"$cli" "${belt[@]}" --count 3 --seed 8 >"$work/c"
check "seed 7 gives its lines" cmp -s "$work/a" "$work/expected"
check "a seed repeats" cmp -s "$work/a" "$work/b"
check "another seed differs" test "$(cmp -s "$work/a" "$work/c"; echo $?)" = 1
"$cli" "${belt[@]}" --count 50 >"$work/clock"
check "clock draws vary" test "$(field 2 <"$work/clock" | wc -w)" -gt 40

# Each option's effect on the line: options, then field number and the one value expected.
while IFS='|' read -r name options number expected; do
    read -ra extra <<<"$options"
    got=$("$cli" "${belt[@]}" --count 4 --seed 1 "${extra[@]}" | field "$number")
    check "$name" test "$got" = "$expected "
done <<'TABLE'
kind dustcloud|--kind dustcloud|1|Resources     DustCloud
kind asteroid by default||1|Resources     Asteroid
flat z|--flat 250|4|250
flat z through number text|--flat -40.50|4|-40.5
rate flag|--rate 5|12|2048
rate text|--rate 5|13|5
no rate|--radius 0.5|12|0
distribution with extension|--distribution belt.dist|6|belt.dist.dist
radius doubled|--radius 0.5|9|1
TABLE
far=$("$cli" "${belt[@]}" --count 200 --seed 2 | cut -d, -f2 | tr -d - | sort -n | tail -1)
close=$("$cli" "${belt[@]}" --count 200 --seed 2 --band close | cut -d, -f2 | tr -d - | sort -n | tail -1)
check "far reaches beyond close" test "$far" -gt 9510
check "close stays within 9510" test "$close" -le 9510

# Counts.
while read -r count expected; do
    check "count $count gives $expected lines" \
        test "$("$cli" "${belt[@]}" --seed 3 --count "$count" | lines)" = "$expected"
done <<'TABLE'
3 3
1 1
0 1
-2 1
2.5 3
250000 250000
TABLE

# Refusals and usage errors: exit 2, a message naming the option, the output file untouched.
printf 'existing\r\n' >"$work/kept"
cp "$work/kept" "$work/kept.orig"
while IFS='|' read -r name options mention; do
    read -ra args <<<"$options"
    "$cli" "${args[@]}" --output "$work/kept" >"$work/out" 2>"$work/err"
    status=$?
    check "$name exits 2" test "$status" = 2
    check "$name names $mention" grep -q -- "$mention" "$work/err"
    check "$name leaves the file" cmp -s "$work/kept" "$work/kept.orig"
    check "$name writes nothing out" test ! -s "$work/out"
done <<'TABLE'
count not a number|--band far --per-sphere 20 --radius 1 --count abc|--count
all numbers missing|--band far --per-sphere x --radius y --count z --flat q|--flat", "--radius", "--count" and "--per-sphere
radius too large|--band far --per-sphere 20 --radius 1e308 --count 1|--radius
count never runs out|--band far --per-sphere 20 --radius 1 --count 9007199254740992|--count
count beyond doubles|--band far --per-sphere 20 --radius 1 --count 1e400|"--count" is too large: the largest number it takes is 9,007,199,254,740,991.
count beyond doubles with a gap|--band far --per-sphere 20 --radius 1 --count 1e400 --min-gap 1|"--count" is too large: the largest number it takes is 10,000,000.
radius beyond doubles|--band far --per-sphere 20 --radius 1e309 --count 1|"--radius" is too large: the largest number it takes is 8.988465674311579e+307.
flat beyond doubles below zero|--band far --per-sphere 20 --radius 1 --count 1 --flat -1e999|"--flat" is too far below zero: the lowest number it takes is -1.7976931348623157e+308.
unknown band|--band nowhere --per-sphere 20 --radius 1 --count 1|--band: must be close, far, really-close or really-far, not "nowhere"
unknown kind|--kind rock --band far --per-sphere 20 --radius 1 --count 1|--kind: must be asteroid or dustcloud, not "rock"
band missing|--per-sphere 20 --radius 1 --count 1|--band
TABLE
nines=$(printf '9%.0s' $(seq 32767))
"$cli" "${belt[@]}" --count 1 --radius "$nines" --output "$work/kept" >"$work/out" 2>"$work/err"
check "a radius of 32767 nines exits 2" test $? = 2
check "a radius of 32767 nines is too large" grep -qxF \
    '"--radius" is too large: the largest number it takes is 8.988465674311579e+307. Please type a smaller number.' \
    "$work/err"
check "a radius of 32767 nines leaves the file" cmp -s "$work/kept" "$work/kept.orig"

# An option without its value is named, also when another option follows in its place.
while IFS='|' read -r name options said; do
    read -ra args <<<"$options"
    "$cli" "${args[@]}" >"$work/out" 2>"$work/err"
    check "$name exits 2" test $? = 2
    check "$name is said" grep -qxF -- "$said" "$work/err"
    check "$name says nothing else" test "$(wc -l <"$work/err")" = 1
    check "$name writes nothing out" test ! -s "$work/out"
done <<'TABLE'
radius followed by an option|--band far --per-sphere 20 --radius --count 5|--radius needs a value, but is followed by the option --count.
clear-of followed by an option|--band far --per-sphere 20 --radius 1 --count 1 --clear-of --min-gap 3|--clear-of needs a value, but is followed by the option --min-gap.
output followed by an option|--band far --per-sphere 20 --radius 1 --count 1 --output --seed 3|--output needs a value, but is followed by the option --seed.
kind followed by an option|--kind --band far --per-sphere 20 --radius 1 --count 1|--kind needs a value, but is followed by the option --band.
count last|--band far --per-sphere 20 --radius 1 --count|--count needs a value.
svg last|map map.res --svg|--svg needs a value.
svg followed by an option|map --svg --help|--svg needs a value, but is followed by the option --help.
TABLE
"$cli" "${belt[@]}" --count 1 --seed 3 --flat -5 >"$work/out" 2>"$work/err"
check "a value that starts with one dash is a value" test "$(field 4 <"$work/out")" = "-5 "

for option in --distribution --rate; do
    "$cli" "${belt[@]}" --count 1 "$option" $'two\r\nlines' --output "$work/kept" 2>"$work/err"
    check "$option with a line break exits 2" test $? = 2
    check "$option with a line break is named" grep -q -- "$option" "$work/err"
    check "$option with a line break leaves the file" cmp -s "$work/kept" "$work/kept.orig"
done
"$cli" "${belt[@]}" --count 1 --distribution 'a,b' >/dev/null 2>"$work/err"
check "a comma in a name is warned about" grep -q "comma" "$work/err"
check "no temporary files are left" test "$(ls -A "$work" | grep -c '^\.talvane')" = 0

# --output replaces, --append extends (a CR LF first when the file does not end a line).
"$cli" "${belt[@]}" --count 3 --seed 7 --output "$work/new.res"
check "output writes the lines" cmp -s "$work/new.res" "$work/expected"
printf 'Resources     Asteroid,1,1,1,Sphere,a.dist,1,1,2,0,0,0,?' >"$work/open.res"
cp "$work/open.res" "$work/open.orig"
"$cli" "${belt[@]}" --count 3 --seed 7 --append "$work/open.res"
check "append adds a line end, then the lines" \
    cmp -s "$work/open.res" <(cat "$work/open.orig"; printf '\r\n'; cat "$work/expected")
cp "$work/expected" "$work/ended.res"
"$cli" "${belt[@]}" --count 3 --seed 7 --append "$work/ended.res"
check "append after a full line adds nothing between" \
    cmp -s "$work/ended.res" <(cat "$work/expected" "$work/expected")

# Failures to write leave the target as it was, with exit 1 and its name in the message.
"$cli" "${belt[@]}" --count 1 --append "$work/missing.res" 2>"$work/err"
check "append to a missing file exits 1" test $? = 1
check "append to a missing file names it" grep -q "missing.res" "$work/err"
check "append to a missing file creates nothing" test ! -e "$work/missing.res"
"$cli" "${belt[@]}" --count 1 --output "$work/no/such/folder.res" 2>"$work/err"
check "a missing folder exits 1" test $? = 1
mkdir "$work/adir"
"$cli" "${belt[@]}" --count 1 --output "$work/adir" 2>"$work/err"
check "replacing a folder exits 1" test $? = 1
check "the folder is still a folder" test -d "$work/adir"
if [ "$(id -u)" -ne 0 ]; then # root writes into read-only folders
    mkdir "$work/locked" && cp "$work/kept.orig" "$work/locked/kept" && chmod a-w "$work/locked"
    "$cli" "${belt[@]}" --count 1 --output "$work/locked/kept" 2>"$work/err"
    check "a read-only folder exits 1" test $? = 1
    check "a read-only folder keeps the file" cmp -s "$work/locked/kept" "$work/kept.orig"
fi
check "failures leave no temporary files" test "$(ls -A "$work" | grep -c '^\.talvane')" = 0

# The preview: well-formed SVG with one dot per sphere in each view.
"$cli" "${belt[@]}" --count 12 --seed 4 --preview "$work/p.svg" >/dev/null
check "preview is well-formed" xmllint --noout "$work/p.svg"
check "preview has a dot per sphere" \
    test "$(xmllint --xpath 'count(//*[local-name()="g"][@class="top asteroid"]/*[local-name()="circle"])' "$work/p.svg")" = 12
check "preview side view too" \
    test "$(xmllint --xpath 'count(//*[local-name()="g"][@class="side asteroid"]/*)' "$work/p.svg")" = 12
"$cli" "${belt[@]}" --count 2 --flat 1e300 --preview "$work/flat.svg" >/dev/null
check "a far flat Z still draws" xmllint --noout "$work/flat.svg"

# --center shifts every drawn coordinate by the centre's; a flat Z stays as given.
"$cli" "${belt[@]}" --count 20 --seed 5 >"$work/plain"
"$cli" "${belt[@]}" --count 20 --seed 5 --center 1000,-2000.5,3000 >"$work/shifted"
check "--center shifts X, Y and Z" test "$(paste -d, "$work/plain" "$work/shifted" | tr -d '\r' |
    awk -F, '$15 != $2 + 1000 || $16 != $3 - 2000.5 || $17 != $4 + 3000' | wc -l)" = 0
check "--center keeps the rest of the line" \
    cmp -s <(cut -d, -f5- "$work/plain") <(cut -d, -f5- "$work/shifted")
"$cli" "${belt[@]}" --count 3 --seed 5 --flat 250 --center 10,10,10 >"$work/shifted"
check "--center leaves a flat Z as given" test "$(field 4 <"$work/shifted")" = "250 "
while IFS='|' read -r name options mention; do
    read -ra args <<<"$options"
    "$cli" "${belt[@]}" --count 1 "${args[@]}" >"$work/out" 2>"$work/err"
    check "$name exits 2" test $? = 2
    check "$name names $mention" grep -q -- "$mention" "$work/err"
    check "$name writes nothing" test ! -s "$work/out"
done <<'TABLE'
a centre of two numbers|--center 1,2|--center
a centre that is no number|--center 1,x,2|--center
an endless centre|--center 1,inf,2|--center
a negative gap|--min-gap -1|--min-gap
a gap that is no number|--min-gap wide|--min-gap
a gap beyond doubles|--min-gap 1e400|--min-gap is too large: the largest number it takes is 1.7976931348623157e+308.
a centre beyond doubles|--center 1,-1e400,2|--center holds a number too large: X, Y and Z each take at most 1.7976931348623157e+308 either side of 0
clear-of without a gap|--clear-of map.res|--min-gap
TABLE

# Help as a map maker reads it: within 80 columns, plain choices, named kinds of values.
for command in "" check map; do
    # shellcheck disable=SC2086
    check "help of '$command' fits 80 columns" \
        test "$("$cli" $command --help | awk 'length > 80' | wc -l)" = 0
done
"$cli" --help >"$work/help"
check "help shows the band choices plainly" grep -q -- "--band really-far|far|close|really-close" "$work/help"
check "help names kinds of values" grep -q -- "--radius NUMBER" "$work/help"
check "help gives examples and the band table" grep -q "really-close    10 to     1,010" "$work/help"
for option in --kind --band --distribution --per-sphere --count --radius --rate --flat --seed \
    --output --append --preview --version; do
    check "help explains $option" grep -q -- "$option" "$work/help"
done
check "version" test "$("$cli" --version)" = "talvane-resgen-cli 1.00"
# Help and version that cannot be written are a failure a script sees.
for options in --help --version "check --help" "map --help"; do
    read -ra args <<<"$options"
    "$cli" "${args[@]}" >/dev/full 2>"$work/err"
    check "$options onto a full disk exits 1" test $? = 1
    check "$options onto a full disk is said" \
        grep -qxF "standard output: cannot be written (No space left on device)" "$work/err"
done

finish
