#!/usr/bin/env bash
# Checks resource files as a map maker would with `talvane-resgen-cli check`: a file for each
# fault, its finding at its line, a clean generated file without findings, the exit statuses.
# Usage: cli_check_test.sh PATH_TO_TALVANE_RESGEN_CLI
set -uo pipefail

cli=$1
source "$(dirname "$0")/../support/shell_check.sh"

good='Resources     Asteroid,0,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?'
far='Resources     DustCloud,90000,0,0,Sphere,haze.dist,20,1500,3000,0,0,2048,3'

# Each row: a name, the faulty line (after a good first line, as line 2), then the severity and
# a piece of the words expected at line 2. \x escapes are expanded by printf.
while IFS='|' read -r name line severity words; do
    printf '%s\r\n' "$good" >"$work/one.res"
    printf "$line"'\r\n' >>"$work/one.res"
    "$cli" check "$work/one.res" >"$work/out" 2>"$work/err"
    status=$?
    expected_status=0
    [ "$severity" = error ] && expected_status=1
    check "$name: exit $expected_status" test "$status" = "$expected_status"
    check "$name: the finding at line 2" grep -qF "$work/one.res:2: $severity: $words" "$work/out"
    check "$name: no finding on the good line" test "$(grep -c "one.res:1:" "$work/out")" = 0
done <<'TABLE'
twelve fields|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0|error|the line has 12 fields where the game reads 13
a comma in the name|Resources     Asteroid,5000,0,0,Sphere,belt,a.dist,20,1500,3000,0,0,0,?|error|the line has 14 fields where the game reads 13: a comma in the distribution file name
a decimal comma|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,5,3001,0,0,0,?|error|the line has 14 fields where the game reads 13: a comma in the distribution file name, in the regeneration rate or in a number written with a decimal comma (1,5 for 1.5)
four spaces in the head|Resources    Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|error|the line begins with "Resources    Asteroid", with 4 spaces after "Resources"
an unknown kind|Resources     Planet,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|error|the line begins with "Resources     Planet"
X not a number|Resources     Asteroid,5k,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|error|the X coordinate is "5k", which is not a number
Z empty|Resources     Asteroid,5000,0,,Sphere,belt.dist,20,1500,3000,0,0,0,?|error|the Z coordinate is empty, where a number belongs
count not a number|Resources     Asteroid,5000,0,0,Sphere,belt.dist,many,1500,3000,0,0,0,?|error|the count per sphere is "many"
radius not a number|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,big,3000,0,0,0,?|error|the radius is "big"
twice the radius not a number|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,x,0,0,0,?|error|twice the radius is "x", which is not a number
a NUL|Resources     Asteroid,5000,0,0,Sphere,be\x00lt.dist,20,1500,3000,0,0,0,?|error|the line holds a control character: a NUL at column
a tab|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,\t1500,3000,0,0,0,?|error|the line holds a control character: a tab at column 53
twice the radius wrong|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3001,0,0,0,?|warning|twice the radius is 3001, but the radius is 1500: twice the radius should be 3000
a radius too large to double|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1e308,3000,0,0,0,?|warning|twice the radius is 3000, but the radius is 1e+308, and twice that passes the largest number (1.7976931348623157e+308): the radius should be at most 8.988465674311579e+307
a negative radius too large to double|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,-1e308,3000,0,0,0,?|warning|twice the radius is 3000, but the radius is -1e+308, and twice that passes the largest number (-1.7976931348623157e+308): the radius should be at least -8.988465674311579e+307
the largest radius that doubles|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,8.988465674311579e307,3000,0,0,0,?|warning|twice the radius is 3000, but the radius is 8.988465674311579e+307: twice the radius should be 1.7976931348623157e+308
a cube|Resources     Asteroid,5000,0,0,Cube,belt.dist,20,1500,3000,0,0,0,?|warning|the shape is "Cube", not "Sphere"
no .dist|Resources     Asteroid,5000,0,0,Sphere,belt,20,1500,3000,0,0,0,?|warning|the distribution file "belt" does not end in ".dist"
.dist twice|Resources     Asteroid,5000,0,0,Sphere,belt.dist.dist,20,1500,3000,0,0,0,?|warning|the distribution file "belt.dist.dist" ends in ".dist" twice
an unknown flag|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,7,?|warning|the regeneration flag is "7"
flag 0 with a rate|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,3|warning|the regeneration flag is 0 (no regeneration), but the regeneration rate is "3"
flag 2048 without a rate|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,2048,?|warning|the regeneration flag is 2048 (regeneration on), but the regeneration rate is "?"
a rate of 9|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,2048,9|warning|the regeneration rate "9" is not a whole number from 0 to 7
a rate of 2.5|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,2048,2.5|warning|the regeneration rate "2.5" is not a whole number
a repeat|Resources     Asteroid,0,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|warning|this line repeats line 1 exactly
an overlap|Resources     Asteroid,2000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|warning|this sphere overlaps the sphere of line 1: their centres are 2000 apart, less than their radii together, 3000
X at 2^53|Resources     Asteroid,9007199254740992,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|warning|the X coordinate is 9007199254740992, 2^53 (9007199254740992) or more from 0: there the game and every tool lose whole units
Z far below 0|Resources     Asteroid,5000,0,-1e18,Sphere,belt.dist,20,1500,3000,0,0,0,?|warning|the Z coordinate is -1000000000000000000, 2^53 (9007199254740992) or more from 0
Z beyond plain digits|Resources     Asteroid,5000,0,1e21,Sphere,belt.dist,20,1500,3000,0,0,0,?|warning|the Z coordinate is 1e+21, 2^53 (9007199254740992) or more from 0
twice a huge radius wrong|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1e16,3e16,0,0,0,?|warning|twice the radius is 30000000000000000, but the radius is 10000000000000000: twice the radius should be 20000000000000000
twice a small radius wrong|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,0.0001,1e-4,0,0,0,?|warning|twice the radius is 0.0001, but the radius is 0.0001: twice the radius should be 0.0002
an overlap a fraction apart|Resources     Asteroid,0.00025,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|warning|this sphere overlaps the sphere of line 1: their centres are 0.00025 apart, less than their radii together, 3000
an overlap a tiny fraction apart|Resources     Asteroid,0.0000123456789,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|warning|this sphere overlaps the sphere of line 1: their centres are 1.23457e-05 apart, less than their radii together, 3000
TABLE

# A file cut off mid-line by a killed write: its last line, without a line end, is an error
# when it is only the start of "Resources" or its fields do not read; a sound one is a warning.
while IFS='|' read -r name last severity words; do
    printf '%s\r\n%s' "$good" "$last" >"$work/cut.res"
    "$cli" check "$work/cut.res" >"$work/out" 2>"$work/err"
    status=$?
    expected_status=0
    [ "$severity" = error ] && expected_status=1
    check "$name: exit $expected_status" test "$status" = "$expected_status"
    check "$name: the finding at line 2" grep -qF "$work/cut.res:2: $severity: $words" "$work/out"
    check "$name: counted as a resource line" grep -qF ": 2 lines read, 2 resource lines" "$work/out"
done <<'TABLE'
one letter|R|error|the file ends in the middle of a line: the last line is only the beginning of "Resources" and has no line break, as a write that was cut off leaves it
all but a letter|Resource|error|the file ends in the middle of a line: the last line is only the beginning of "Resources"
in the fields|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,15|error|the file ends in the middle of a line: the last line has no line break (CR LF) and its fields do not read, as a write that was cut off leaves it
a sound last line|Resources     Asteroid,5000,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?|warning|the last line has no line break (CR LF) at its end
TABLE
printf '%s\r\nR\r\n' "$good" >"$work/cut.res"
"$cli" check "$work/cut.res" >"$work/out"
check "a letter with its line end is another record" grep -qxF \
    "$work/cut.res: 2 lines read, 1 resource line (1 asteroid, 0 dust clouds), 0 errors, 0 warnings" \
    "$work/out"

# Line ends: LF alone, no final line break, other records passed over.
printf '%s\r\n%s\n%s\r\nNebula,1,2\r\n%s' "$good" "$far" "${far/90000/95000}" "${far/90000/99000}" \
    >"$work/ends.res"
"$cli" check "$work/ends.res" >"$work/out"
check "line ends read: exit 0" test $? = 0
check "LF alone is pointed out" grep -qF "ends.res:2: warning: the line ends with LF alone" "$work/out"
check "a missing last line break is pointed out" \
    grep -qF "ends.res:5: warning: the last line has no line break" "$work/out"
check "other records are not judged" test "$(grep -c "ends.res:4:" "$work/out")" = 0
check "the summary counts lines and kinds" grep -qxF \
    "$work/ends.res: 5 lines read, 4 resource lines (1 asteroid, 3 dust clouds), 0 errors, 2 warnings" \
    "$work/out"

# A generated file is clean; overlaps beyond a hundred are counted, not listed.
"$cli" --band really-far --count 2000 --per-sphere 20 --radius 10 --distribution belt --seed 5 \
    --output "$work/clean.res"
"$cli" check "$work/clean.res" >"$work/out"
check "a generated file exits 0" test $? = 0
check "a generated file has no finding" grep -qxF \
    "$work/clean.res: 2000 lines read, 2000 resource lines (2000 asteroids, 0 dust clouds), 0 errors, 0 warnings" \
    "$work/out"
for x in $(seq 0 10 1490); do
    printf 'Resources     Asteroid,%s,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n' "$x"
done >"$work/crowd.res" # 150 spheres, each overlapping every other: 11175 pairs
"$cli" check "$work/crowd.res" >"$work/out"
check "a hundred overlaps are listed" test "$(grep -c ": warning: this sphere overlaps" "$work/out")" = 100
check "the first hundred in the order of the lines" \
    grep -qF "crowd.res:15: warning: this sphere overlaps the sphere of line 9:" "$work/out"
check "the rest are counted" grep -qF "crowd.res: note: 11075 more pairs of overlapping spheres" "$work/out"
check "every pair counts as a warning" grep -qF "0 errors, 11175 warnings" "$work/out"
check "the note says how many spheres overlap another" grep -qxF \
    "$work/crowd.res: note: 11075 more pairs of overlapping spheres are not listed; the first 100 are; 150 spheres overlap at least one other; --max-overlaps 0 lists them all" \
    "$work/out"

# --max-overlaps: how many pairs are listed, the first by line, and 0 for every one; the note and
# the summary count the rest. Each row: the value, the overlaps listed, the last listed, then the
# note.
while IFS='|' read -r most count last note; do
    "$cli" check --max-overlaps "$most" "$work/crowd.res" >"$work/out" 2>"$work/err"
    check "--max-overlaps $most: exit 0" test $? = 0
    check "--max-overlaps $most: $count listed" \
        test "$(grep -c ": warning: this sphere overlaps" "$work/out")" = "$count"
    if [ -n "$last" ]; then
        check "--max-overlaps $most: the last listed is $last" \
            test "$(grep ": warning: this sphere overlaps" "$work/out" | tail -n 1 | cut -d: -f2-4)" = "$last"
    fi
    if [ -n "$note" ]; then
        check "--max-overlaps $most: the note" grep -qxF "$work/crowd.res: note: $note" "$work/out"
    else
        check "--max-overlaps $most: no note" test "$(grep -c ": note:" "$work/out")" = 0
    fi
    check "--max-overlaps $most: every pair a warning" grep -qF "0 errors, 11175 warnings" "$work/out"
done <<'TABLE'
0|11175|150: warning: this sphere overlaps the sphere of line 149|
1|1|2: warning: this sphere overlaps the sphere of line 1|11174 more pairs of overlapping spheres are not listed; the first one is; 150 spheres overlap at least one other; --max-overlaps 0 lists them all
7|7|5: warning: this sphere overlaps the sphere of line 1|11168 more pairs of overlapping spheres are not listed; the first 7 are; 150 spheres overlap at least one other; --max-overlaps 0 lists them all
11174|11174|150: warning: this sphere overlaps the sphere of line 148|1 more pair of overlapping spheres is not listed; the first 11174 are; 150 spheres overlap at least one other; --max-overlaps 0 lists them all
11175|11175|150: warning: this sphere overlaps the sphere of line 149|
18446744073709551615|11175|150: warning: this sphere overlaps the sphere of line 149|
TABLE
# --max-overlaps 0 on crowded maps, in bounded memory: each pair is printed as it is found
# rather than all gathered first (some 70 bytes a pair, which ran a map of billions out of
# memory), and a sphere's pairs with the spheres before it are all found when it comes, so that
# only those are held, whatever order the sizes come in (a search from the small sphere held
# its pairs with the large ones after it until they came: 32 bytes each, millions with specks
# first). A ball of one size; small spheres, then large ones over them, then small again; two
# and three sizes in both orders. Each row: the name, the maps' parts (outer radius, radius,
# count, seed; ';' between parts), --max-overlaps, the pairs listed and the warnings; the
# overlaps are counted as they come rather than kept in a file. The data limit allows for a
# thread stack of 1 MB on each of up to 16 cores; under AddressSanitizer, whose shadow memory a
# ulimit would refuse, its own limit.
asan=$(ldd "$cli" 2>/dev/null | grep -c libasan)
bounded() {
    if [ "$asan" -gt 0 ]; then
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=1500 "$@"
    else
        (ulimit -s 1024 && ulimit -d 80000 && "$@")
    fi
}
balls() { # parts as in the table below, file
    : >"$2"
    IFS=';' read -ra part <<<"$1"
    for p in "${part[@]}"; do
        read -r outer radius count seed <<<"$p"
        "$cli" --shape ball --outer "$outer" --radius "$radius" --count "$count" --seed "$seed" \
            --distribution b --per-sphere 1 >>"$2"
    done
}
while IFS='|' read -r name parts most pairs warnings; do
    balls "$parts" "$work/all.res"
    bounded "$cli" check --max-overlaps "$most" "$work/all.res" 2>"$work/err" |
        awk -v count="$work/count" '/: warning: this sphere overlaps/ { n++; next } { print }
            END { print n + 0 >count }' >"$work/out"
    check "pairs of $name: exit 0" test "${PIPESTATUS[0]}" = 0
    check "pairs of $name: nothing on standard error" test ! -s "$work/err"
    check "pairs of $name: $pairs listed" test "$(cat "$work/count")" = "$pairs"
    check "pairs of $name: $warnings warnings" grep -qF "0 errors, $warnings warnings" "$work/out"
done <<'TABLE'
a crowded ball|5000 1500 6000 5|0|2594065|2594065
two sizes|3000 8 4000 5;3000 1500 1000 6;3000 8 4000 7|0|969699|969699
specks, then large spheres over them|3000 1 30000 5;3000 1500 1000 6|100|100|at least 1482814
specks, then large spheres over them, every pair|3000 1 20000 5;3000 1500 1000 6|0|2044520|2044520
large spheres, then specks within them, every pair|3000 1500 1000 6;3000 1 20000 5|0|2044520|2044520
three sizes, the smallest first|3000 1 12000 5;3000 60 3000 7;3000 1500 600 6|0|903694|903694
three sizes, the largest first|3000 1500 600 6;3000 60 3000 7;3000 1 12000 5|0|903694|903694
TABLE
# One sphere over 600,000 specks that come before it: its pairs with them, held at once, are more
# than the limit, which is said, with the status of a file that cannot be checked, rather than
# aborting.
if [ "$asan" = 0 ]; then
    balls "3000 1 600000 5;1 5000 1 6" "$work/all.res"
    bounded "$cli" check --max-overlaps 0 "$work/all.res" >/dev/null 2>"$work/err"
    check "out of memory: exit 1" test $? = 1
    check "out of memory: said, with how many were listed" grep -qE \
        "^$work/all.res: out of memory after listing [0-9]+ pairs of overlapping spheres" "$work/err"
    check "out of memory: no abort" test "$(grep -c terminate "$work/err")" = 0
fi

while IFS='|' read -r name value; do
    "$cli" check --max-overlaps "$value" "$work/crowd.res" >"$work/out" 2>"$work/err"
    check "--max-overlaps $name: exit 2" test $? = 2
    check "--max-overlaps $name: said" grep -qF -- "--max-overlaps must be a whole number from 0 to" "$work/err"
    check "--max-overlaps $name: nothing checked" test ! -s "$work/out"
done <<'TABLE'
negative|-1
not a number|many
with a point|2.5
beyond 2^64|18446744073709551616
empty|
TABLE

# Beyond a million pairs more than are listed, the count stops: the note and the summary say
# "at least", and still how many spheres overlap another, exactly.
for x in $(seq 0 1 2047); do
    printf 'Resources     Asteroid,%s,0,0,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n' "$x"
done >"$work/throng.res" # 2048 spheres, each overlapping every other: 2,096,128 pairs
"$cli" check "$work/throng.res" >"$work/out"
check "past the budget: exit 0" test $? = 0
check "past the budget: a hundred listed" \
    test "$(grep -c ": warning: this sphere overlaps" "$work/out")" = 100
check "past the budget: the note says at least" grep -qE \
    "throng.res: note: at least [0-9]+ more pairs of overlapping spheres are not listed; the first 100 are; 2048 spheres overlap at least one other; --max-overlaps 0 lists them all\$" \
    "$work/out"
check "past the budget: the summary says at least" \
    grep -qE "throng.res: 2048 lines read, .*, 0 errors, at least [0-9]+ warnings\$" "$work/out"
least=$(grep -oE "at least [0-9]+ warnings" "$work/out" | grep -oE "[0-9]+")
check "past the budget: at least more than the budget" test "$least" -gt 1000100
check "past the budget: at most what there is" test "$least" -le 2096128

# A file without a resource line is pointed out, yet not an error.
head -c 3000 /dev/zero >"$work/zeros.bin"
"$cli" check "$work/zeros.bin" >"$work/out"
check "a file without resource lines exits 0" test $? = 0
check "a file without resource lines is pointed out" \
    grep -qF "zeros.bin: note: no line begins with \"Resources\"; is this a resource file?" "$work/out"

# Several files: each has its summary; one error makes the status 1; a file that cannot be
# read is named on standard error.
printf '%s\r\nResources     Asteroid,1\r\n' "$good" >"$work/bad.res"
"$cli" check "$work/clean.res" "$work/bad.res" >"$work/out"
check "one bad file among several exits 1" test $? = 1
check "each file has its summary" test "$(grep -c "lines read" "$work/out")" = 2
"$cli" check "$work/clean.res" "$work/missing.res" >"$work/out" 2>"$work/err"
check "a missing file exits 1" test $? = 1
check "a missing file is named with the reason" \
    grep -qF "missing.res: cannot be read (No such file or directory)" "$work/err"
check "the other file is still checked" grep -qF "clean.res: 2000 lines read" "$work/out"
"$cli" check "$work" >"$work/out" 2>"$work/err"
check "a folder exits 1" test $? = 1
check "a folder is named" grep -qF "$work: cannot be read" "$work/err"
"$cli" check >"$work/out" 2>"$work/err"
check "check without a file is a usage error" test $? = 2
"$cli" check "$work/clean.res" >/dev/full 2>"$work/err"
check "a full standard output exits 1" test $? = 1
check "a full standard output is said" grep -qF "standard output: cannot be written" "$work/err"

# One rate rule: generating with a rate warns of it exactly when check of the very lines it
# wrote does, the digits 0 to 7 alone passing. A rate and whether both warn.
while IFS='|' read -r rate warns; do
    "$cli" --band far --count 2 --per-sphere 20 --radius 10 --distribution belt --seed 5 \
        --rate "$rate" --output "$work/rate.res" 2>"$work/err"
    generation=no
    grep -qF -- "--rate \"$rate\" is not a whole number from 0 to 7" "$work/err" && generation=yes
    "$cli" check "$work/rate.res" >"$work/out"
    checking=no
    grep -qF "warning: the regeneration rate \"$rate\" is not a whole number" "$work/out" &&
        checking=yes
    check "rate '$rate': generation warns: $warns" test "$generation" = "$warns"
    check "rate '$rate': check warns: $warns" test "$checking" = "$warns"
done <<'RATES'
0|no
3|no
7|no
8|yes
-1|yes
2.5|yes
3.0|yes
 3|yes
+3|yes
03|yes
3e0|yes
-0|yes
RATES

finish
