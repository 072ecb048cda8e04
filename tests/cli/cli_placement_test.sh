#!/usr/bin/env bash
# Runs talvane-resgen-cli's placement clear of other spheres as a map maker would: --min-gap
# among the new spheres, clear of the map appended to and of --clear-of files, refused when the
# room runs out with every file untouched, and the same bytes again for a seed.
# Usage: cli_placement_test.sh PATH_TO_TALVANE_RESGEN_CLI
set -uo pipefail

cli=$1
source "$(dirname "$0")/../support/shell_check.sh"

close=(--band really-close --per-sphere 5 --distribution rock)
# The smallest distance between the surfaces of two spheres, the first from file A and the
# second from file B (or both from A), found by comparing every pair.
closest() { # gap-file-a [file-b]
    awk -F, -v files=$# '
        FNR == NR { x[NR] = $2; y[NR] = $3; z[NR] = $4; r[NR] = $8; n = NR; next }
        { bx[FNR] = $2; by[FNR] = $3; bz[FNR] = $4; br[FNR] = $8; m = FNR }
        END {
            best = 1e300
            if (files == 1) {
                for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
                    d = sqrt((x[i]-x[j])^2 + (y[i]-y[j])^2 + (z[i]-z[j])^2) - r[i] - r[j]
                    if (d < best) best = d
                }
            } else {
                for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) {
                    d = sqrt((x[i]-bx[j])^2 + (y[i]-by[j])^2 + (z[i]-bz[j])^2) - r[i] - br[j]
                    if (d < best) best = d
                }
            }
            print best
        }' "$@"
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

"$cli" "${close[@]}" --radius 20 --count 1500 --min-gap 5 --seed 1 >"$work/gapped.res"
check "1500 spheres are placed" test "$(wc -l <"$work/gapped.res")" = 1500
check "no two new spheres come closer than the gap" at_least "$(closest "$work/gapped.res")" 5
"$cli" "${close[@]}" --radius 20 --count 1500 --min-gap 5 --seed 1 >"$work/again.res"
check "a seed gives the same bytes again" cmp -s "$work/gapped.res" "$work/again.res"
"$cli" "${close[@]}" --radius 20 --count 1500 --seed 1 >"$work/plain.res"
check "without the gap, spheres do overlap here" \
    awk -v d="$(closest "$work/plain.res")" 'BEGIN { exit !(d < 0) }'

# Clear of the map appended to, and of another file.
"$cli" "${close[@]}" --radius 30 --count 600 --seed 2 >"$work/map.res"
cp "$work/map.res" "$work/map.orig"
"$cli" "${close[@]}" --radius 30 --count 600 --seed 3 >"$work/other.res"
"$cli" "${close[@]}" --radius 15 --count 400 --min-gap 10 --seed 4 --append "$work/map.res" \
    --clear-of "$work/other.res"
tail -n 400 "$work/map.res" >"$work/new.res"
check "the map keeps its lines" cmp -s <(head -n 600 "$work/map.res") "$work/map.orig"
check "new spheres keep the gap among themselves" at_least "$(closest "$work/new.res")" 10
check "new spheres keep the gap from the map" at_least "$(closest "$work/new.res" "$work/map.orig")" 10
check "new spheres keep the gap from --clear-of" \
    at_least "$(closest "$work/new.res" "$work/other.res")" 10

# Kept spheres far larger than the new ones, and far apart: each still keeps every new sphere
# clear of its whole surface, however far its centre lies from them.
line() { # x y z radius
    printf 'Resources     Asteroid,%s,%s,%s,Sphere,rock.dist,5,%s,%s,0,0,0,?\r\n' "$1" "$2" "$3" "$4" \
        "$(awk -v r="$4" 'BEGIN { print 2 * r }')"
}
{
    line 300000 0 0 250000
    line -350000 -200000 0 120000
    line 0 400000 9000 40
} >"$work/giants.res"
"$cli" --band far --per-sphere 5 --distribution rock --radius 10 --count 400 --min-gap 25 \
    --seed 6 --clear-of "$work/giants.res" >"$work/around.res"
check "new spheres are placed around giant ones" test "$(wc -l <"$work/around.res")" = 400
check "new spheres keep the gap from giant ones" \
    at_least "$(closest "$work/around.res" "$work/giants.res")" 25
"$cli" --band far --per-sphere 5 --distribution rock --radius 10 --count 400 --seed 6 \
    >"$work/unkept.res"
check "without the gap, new spheres fall inside the giant ones here" \
    awk -v d="$(closest "$work/unkept.res" "$work/giants.res")" 'BEGIN { exit !(d < 0) }'

# No room left: refused with 2, and nothing is written anywhere.
cp "$work/map.orig" "$work/full.res"
echo old >"$work/full.svg"
"$cli" "${close[@]}" --radius 200 --count 5000 --min-gap 0 --seed 5 --append "$work/full.res" \
    --preview "$work/full.svg" >"$work/out" 2>"$work/err"
check "no room left exits 2" test $? = 2
check "no room left says how many found room" grep -q "spheres found room" "$work/err"
check "no room left says what to change" grep -q "farther band" "$work/err"
check "no room left leaves the map" cmp -s "$work/full.res" "$work/map.orig"
check "no room left leaves the picture" test "$(cat "$work/full.svg")" = old
"$cli" "${close[@]}" --radius 200 --count 5000 --min-gap 0 --seed 5 >"$work/out" 2>/dev/null
check "no room left writes no lines to standard output" test ! -s "$work/out"
check "no room left leaves no partial files" test "$(find "$work" -name '.*talvane*' | wc -l)" = 0

"$cli" "${close[@]}" --radius 1 --count 2 --min-gap 1 --clear-of "$work/missing.res" 2>"$work/err"
check "a --clear-of file that cannot be read exits 1" test $? = 1
check "a --clear-of file that cannot be read is named" grep -q "missing.res" "$work/err"

# Every line of a --min-gap run is held until the last is placed: the count is kept to what
# memory holds, and refused before a sphere is drawn.
"$cli" "${close[@]}" --radius 1 --count 10000001 --min-gap 0 --output "$work/huge.res" 2>"$work/err"
check "too many spheres to hold exits 2" test $? = 2
check "too many spheres to hold says how to add more" grep -q "further --append runs" "$work/err"
check "too many spheres to hold writes no file" test ! -e "$work/huge.res"

finish
