#!/usr/bin/env bash
# Draws resource files as a map maker would with `talvane-resgen-cli map` and --preview, and
# checks the pictures: well-formed, a circle per sphere below the density threshold and cells
# above it, the layers, legend, title, ticks and notes.
# Usage: cli_map_test.sh PATH_TO_TALVANE_RESGEN_CLI
set -uo pipefail

cli=$1
source "$(dirname "$0")/../support/shell_check.sh"

gen=(--per-sphere 5 --radius 1500 --distribution belt)
count_in() { # svg, class of the group: how many shapes it holds
    xmllint --xpath "count(//*[local-name()='g'][@class='$2']/*)" "$1"
}

"$cli" "${gen[@]}" --band really-far --count 30 --seed 1 >"$work/mixed.res"
printf 'Comment line the game keeps\r\n' >>"$work/mixed.res"
"$cli" "${gen[@]}" --band far --kind dustcloud --count 20 --seed 2 >>"$work/mixed.res"
printf 'Resources     Asteroid,1,2\r\n' >>"$work/mixed.res" # does not read: passed over
"$cli" map "$work/mixed.res" --svg "$work/mixed.svg"
check "map exits 0" test $? = 0
check "the map is well-formed" xmllint --noout "$work/mixed.svg"
while IFS='|' read -r group expected; do
    check "the map's $group group holds $expected" test "$(count_in "$work/mixed.svg" "$group")" = "$expected"
done <<'TABLE'
top asteroid|30
side asteroid|30
top dustcloud|20
side dustcloud|20
TABLE
check "the top view draws circles" \
    test "$(xmllint --xpath "count(//*[local-name()='g'][@class='top asteroid']/*[local-name()='circle'])" "$work/mixed.svg")" = 30
check "the title names the file and its counts" \
    grep -q "<title>mixed.res: 30 asteroid spheres, 20 dust cloud spheres</title>" "$work/mixed.svg"
check "the legend names both kinds" grep -q "20 dust cloud spheres</text>" "$work/mixed.svg"
check "ticks read in millions" grep -q ">-4 M</text>" "$work/mixed.svg"
check "the side view says its Z scale differs" grep -q "Side view: Z drawn" "$work/mixed.svg"
check "the centre is marked" test "$(count_in "$work/mixed.svg" centre)" = 4

"$cli" "${gen[@]}" --band close --count 25000 --seed 3 >"$work/big.res"
"$cli" map "$work/big.res" --svg "$work/big.svg"
check "a big map is well-formed" xmllint --noout "$work/big.svg"
check "a big map draws cells" test "$(count_in "$work/big.svg" "top asteroid cells")" -gt 100
check "a big map draws no circles" \
    test "$(xmllint --xpath "count(//*[local-name()='circle'])" "$work/big.svg")" = 0
check "a big map says why" grep -q "each cell is brighter" "$work/big.svg"

# A pipe is read once, yet drawn as the file itself is.
"$cli" map <(cat "$work/mixed.res") --svg "$work/piped.svg"
check "a piped map exits 0" test $? = 0
check "a piped map draws every sphere" \
    test "$(count_in "$work/piped.svg" "top asteroid")$(count_in "$work/piped.svg" "top dustcloud")" = 3020

# A preview of an append draws the map's spheres in grey beside the new ones.
cp "$work/mixed.res" "$work/grow.res"
"$cli" "${gen[@]}" --band close --count 7 --seed 4 --append "$work/grow.res" --preview "$work/grow.svg"
check "the map's spheres are drawn in grey" test "$(count_in "$work/grow.svg" "top existing")" = 50
check "the new spheres in colour" test "$(count_in "$work/grow.svg" "top asteroid")" = 7
check "the preview's title gives the run" \
    grep -q "<title>Asteroid, close, 7 spheres of radius 1500, belt.dist, seed 4</title>" "$work/grow.svg"

# Spheres far smaller than a pixel still show, at least two pixels across; over a map, the new
# ones larger than the old and ringed, so that they can be told apart however small.
circles() { xmllint --xpath "count(//*[local-name()='g'][@class='$2']/*[local-name()='circle']$3)" "$1"; }
while IFS='|' read -r picture group test expected what; do
    check "$what" test "$(circles "$work/$picture" "$group" "$test")" = "$expected"
done <<'TABLE'
mixed.svg|top asteroid|[@r < 1]|0|a map draws every sphere at least two pixels across
mixed.svg|side dustcloud|[@r < 1]|0|a map's side view too
mixed.svg|top asteroid|[@stroke]|0|a map rings none of its spheres
grow.svg|top existing|[@r < 1]|0|a preview draws the map's small spheres two pixels across
grow.svg|top existing|[@stroke]|0|and does not ring them
grow.svg|top asteroid|[@r <= 1]|0|a preview draws its small new spheres larger than the map's
grow.svg|side asteroid|[@r <= 1]|0|in the side view too
grow.svg|top asteroid|[not(@stroke)]|0|a preview rings its small new spheres
TABLE
# A sphere large enough to see is drawn to its scale, neither enlarged nor ringed.
cp "$work/mixed.res" "$work/large.res"
"$cli" --per-sphere 5 --radius 400000 --distribution belt --band close --count 3 --seed 5 \
    --append "$work/large.res" --preview "$work/large.svg"
check "large new spheres are drawn to scale" \
    test "$(circles "$work/large.svg" "top asteroid" "[@r > 10][not(@stroke)]")" = 3

# Coordinates far beyond where doubles hold whole units, up to the largest double: every
# picture is drawn, well-formed, with every sphere and only finite numbers. Their memory is
# bounded here, so that a tick loop that stops advancing fails rather than fills the machine.
line() { printf 'Resources     Asteroid,%s,%s,%s,Sphere,b.dist,20,1,2,0,0,0,?\r\n' "$@"; }
finite() { ! grep -qiE '="[^"]*(nan|inf)' "$1"; }
# At most 2 GB: under AddressSanitizer, whose shadow memory a ulimit would refuse, its own limit.
asan=$(ldd "$cli" 2>/dev/null | grep -c libasan)
bounded() {
    if [ "$asan" -gt 0 ]; then
        ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=2000 "$@"
    else
        (ulimit -d 2000000 && "$@")
    fi
}
for far in 9007199254740992 1e18 1e300 1.7976931348623157e308; do
    for v in "$far" "-$far"; do
        line "$v" 0 0 >"$work/far-one.res"
        line "$v" "$v" "$v" >"$work/far-corner.res"
        { line "$v" 0 0; line 0 0 0; } >"$work/far-and-centre.res"
        { line "$v" 1 0; line "${v#-}" 0 5; line "-${v#-}" 0 0; } >"$work/far-both-ways.res"
        for map in far-one:1 far-corner:1 far-and-centre:2 far-both-ways:3; do
            name=${map%:*} spheres=${map#*:}
            rm -f "$work/$name.svg"
            bounded "$cli" map "$work/$name.res" --svg "$work/$name.svg"
            check "$name at $v is drawn" test $? = 0
            check "$name at $v is well-formed" xmllint --noout "$work/$name.svg"
            check "$name at $v has finite numbers" finite "$work/$name.svg"
            check "$name at $v draws its spheres" \
                test "$(count_in "$work/$name.svg" "top asteroid")" = "$spheres"
        done
        rm -f "$work/far-preview.svg"
        bounded "$cli" "${gen[@]}" --band close --count 3 --seed 5 --center "$v,0,0" \
            --preview "$work/far-preview.svg" >/dev/null
        check "a preview around $v is drawn" test $? = 0
        check "a preview around $v is well-formed" xmllint --noout "$work/far-preview.svg"
        check "a preview around $v has finite numbers" finite "$work/far-preview.svg"
    done
done
check "ticks far out read in scientific form" grep -q '>-1.6e+308</text>' "$work/far-both-ways.svg"
# Ticks are written as every number is: plain digits below 1e21, an exponent from there.
while IFS='|' read -r name far tick; do
    { line "$far" 0 0; line 0 0 0; } >"$work/ticks.res"
    "$cli" map "$work/ticks.res" --svg "$work/ticks.svg"
    check "$name: a tick reads $tick" grep -qF ">$tick</text>" "$work/ticks.svg"
done <<'TABLE'
ticks at 1e16|1e16|5000000000 M
ticks at 1e20|1e20|100000000000000 M
ticks at 3e21|3e21|2e+21
ticks below -7e25|-7e25|-6e+25
TABLE
for far in 1e16 1e20; do
    { line "$far" 0 0; line 0 0 0; } >"$work/ticks.res"
    "$cli" map "$work/ticks.res" --svg "$work/ticks.svg"
    check "ticks at $far have no exponent" test "$(grep -c 'e+[0-9]*</text>' "$work/ticks.svg")" = 0
done

# Failures: a missing file, the picture over the map itself.
"$cli" map "$work/missing.res" --svg "$work/m.svg" 2>"$work/err"
check "a missing map exits 1" test $? = 1
check "a missing map is named" grep -q "missing.res: cannot be read" "$work/err"
check "a missing map writes no picture" test ! -e "$work/m.svg"
"$cli" map "$work/mixed.res" --svg "$work/./mixed.res" 2>"$work/err"
check "a picture over the map is refused with 2" test $? = 2
check "a picture over the map leaves it" test "$(wc -l <"$work/mixed.res")" = 52
"$cli" map 2>/dev/null
check "map without a file exits 2" test $? = 2

finish
