#!/usr/bin/env bash
# Runs talvane-resgen-cli's shapes as a map maker would: every sphere inside its shape at whole
# units, the same bytes for a seed, refusals that name the option, and the shapes together with
# --min-gap, --clear-of, --append, --output and --preview.
# Usage: cli_shape_test.sh PATH_TO_TALVANE_RESGEN_CLI
set -uo pipefail

cli=$1
source "$(dirname "$0")/../support/shell_check.sh"

common=(--per-sphere 20 --radius 100 --distribution belt)

# Lines whose X, Y or Z is not a whole number, or that lie outside the shape, around the centre
# CX,CY,CZ. The shape's test is written out here from its definition, not taken from the code.
outside() { # shape cx cy cz a b c [tx ty tz] < lines
    awk -F, -v shape="$1" -v cx="$2" -v cy="$3" -v cz="$4" -v a="$5" -v b="$6" -v c="$7" \
        -v tx="${8:-0}" -v ty="${9:-0}" -v tz="${10:-0}" '
        {
            x = $2 - cx; y = $3 - cy; z = $4 - cz
            if ($2 != int($2) || $3 != int($3) || $4 != int($4)) { bad++; next }
            r3 = sqrt(x * x + y * y + z * z); r2 = sqrt(x * x + y * y)
            if (shape == "ball") ok = r3 <= a
            else if (shape == "shell") ok = r3 >= a && r3 <= b
            else if (shape == "ring") ok = r2 >= a && r2 <= b && (z < 0 ? -z : z) <= c / 2
            else {
                ax = tx - cx; ay = ty - cy; az = tz - cz; l = sqrt(ax * ax + ay * ay + az * az)
                t = (x * ax + y * ay + z * az) / l
                px = x - t * ax / l; py = y - t * ay / l; pz = z - t * az / l
                ok = t >= 0 && t <= l && sqrt(px * px + py * py + pz * pz) <= a / 2
            }
            if (!ok) bad++
        }
        END { print bad + 0 }'
}

# shape options | outside() arguments
while IFS='|' read -r options inside; do
    read -ra args <<<"$options"
    read -ra test <<<"$inside"
    "$cli" "${common[@]}" "${args[@]}" --count 3000 --seed 11 >"$work/s.res" 2>"$work/err"
    check "'$options' runs" test $? = 0
    check "'$options' gives 3000 lines" test "$(wc -l <"$work/s.res")" = 3000
    check "'$options' keeps every sphere inside, at whole units" \
        test "$(outside "${test[@]}" <"$work/s.res")" = 0
    "$cli" "${common[@]}" "${args[@]}" --count 3000 --seed 11 >"$work/again.res"
    check "'$options' repeats its bytes for a seed" cmp -s "$work/s.res" "$work/again.res"
done <<'SHAPES'
--shape ball --outer 5000|ball 0 0 0 5000 0 0
--shape ball --outer 2.5 --center 0.5,0.5,0.5|ball 0.5 0.5 0.5 2.5 0 0
--shape shell --inner 3000 --outer 3010 --center 80000,-20000,500|shell 80000 -20000 500 3000 3010 0
--shape ring --inner 40000 --outer 60000 --thickness 2000|ring 0 0 0 40000 60000 2000
--shape ring --inner 0 --outer 9 --center 1.5,2.5,3|ring 1.5 2.5 3 0 9 0
--shape lane --to 30000,-40000,12000 --width 3000 --center 1000,1000,1000|lane 1000 1000 1000 3000 0 0 30000 -40000 12000
--shape lane --to 7,7,7 --width 1|lane 0 0 0 1 0 0 7 7 7
SHAPES

# The bytes of a seed, the same on every machine: square roots and basic arithmetic only.
printf 'Resources     Asteroid,-32667,23737,608,Sphere,belt.dist,20,100,200,0,0,0,?\r
Resources     Asteroid,-56435,6151,560,Sphere,belt.dist,20,100,200,0,0,0,?\r
Resources     Asteroid,17963,-47508,380,Sphere,belt.dist,20,100,200,0,0,0,?\r
' >"$work/expected"
"$cli" "${common[@]}" --shape ring --inner 40000 --outer 60000 --thickness 2000 --count 3 \
    --seed 3 >"$work/ring.res"
check "a seeded ring gives its lines" cmp -s "$work/ring.res" "$work/expected"

# Without --shape the bands give the bytes they gave before shapes came (checksums of 2000 lines
# each, taken from the program as it was).
while IFS='|' read -r options sum; do
    read -ra args <<<"$options"
    got=$("$cli" --per-sphere 20 --radius 30 --distribution belt --count 2000 --seed 9 "${args[@]}" |
        sha256sum | cut -c1-64)
    check "'$options' gives the band's bytes as before" test "$got" = "$sum"
done <<'BANDS'
--band far|344f3b785425623bc4aa420ea67f36a45300f8ff6d3acdecdc2cbd8a6b825f0e
--band really-far --flat 250 --kind dustcloud --rate 3|7b6f290249f4cedbb542bc1a72dbf69d41d28eb759881000774c6fa90ab645e5
--band close --center 1000,-2000.5,3000|c2628e514a989400958a63ddc162e7083ab20109756e6036c59881d224b69278
--band really-close --min-gap 5 --radius 20|2843b3abe21da7296a5c6a3641ddcc07f6dce44386b25f2b35e494863ff215a5
BANDS

# --flat: every sphere at that Z, a flat Z as typed; a lane's --to Z does not count.
"$cli" "${common[@]}" --shape lane --to 5000,0,9000 --width 400 --flat -40.5 --count 500 \
    --seed 2 >"$work/flat.res"
check "--flat puts every sphere at its Z" test "$(cut -d, -f4 "$work/flat.res" | sort -u)" = -40.5
check "a flat lane is a strip along X" \
    test "$(awk -F, '$2 < 0 || $2 > 5000 || $3 < -200 || $3 > 200' "$work/flat.res" | wc -l)" = 0

# Refused with 2 and the option named; nothing is written, not even to a file asked for.
while IFS='|' read -r name options mention; do
    read -ra args <<<"$options"
    "$cli" "${common[@]}" --count 5 "${args[@]}" --output "$work/refused.res" >"$work/out" \
        2>"$work/err"
    check "$name exits 2" test $? = 2
    check "$name names $mention ($(cat "$work/err"))" grep -q -- "$mention" "$work/err"
    check "$name writes nothing" test ! -s "$work/out" -a ! -e "$work/refused.res"
done <<'REFUSALS'
a band with a shape|--band far --shape ball --outer 10|--band
neither band nor shape|--center 1,2,3|--shape
a shape option without a shape|--band far --outer 10|--outer
a ball without its radius|--shape ball|--outer
a shell without its inner radius|--shape shell --outer 10|--inner
a negative radius|--shape ball --outer -5|--outer
a radius that is no number|--shape ball --outer big|--outer
a radius below a unit|--shape ball --outer 0.5|--outer
inner not below outer|--shape shell --inner 10 --outer 10|--inner
radii less than a unit apart|--shape ring --inner 10 --outer 10.5|--inner and --outer
a ring option given to a ball|--shape ball --outer 10 --thickness 2|--thickness
a lane option given to a ring|--shape ring --inner 1 --outer 9 --width 3|--width
a ball option given to a lane|--shape lane --to 9,9,9 --width 2 --outer 4|--outer
a lane without its end|--shape lane --width 2|--to
a lane end of two numbers|--shape lane --to 9,9 --width 2|--to
a zero-length lane|--shape lane --to 5,5,5 --center 5,5,5 --width 2|--to
a lane with no length in the plane|--shape lane --to 0,0,500 --width 2 --flat 0|--to
a zero width|--shape lane --to 9,9,9 --width 0|--width
a negative width|--shape lane --to 9,9,9 --width -3|--width
a thickness with --flat|--shape ring --inner 1 --outer 9 --thickness 2 --flat 0|--thickness
a thickness below a unit|--shape ring --inner 1 --outer 9 --thickness 0.5|--thickness
a flat ring off whole Z|--shape ring --inner 1 --outer 9 --center 0,0,0.5|--thickness
a size beyond any map|--shape ball --outer 1e13|--outer is too large: the largest number it takes is 1e12, beyond any map, not "1e13".
a size beyond doubles|--shape lane --to 9,9,9 --width 1e400|--width is too large: the largest number it takes is 1e12
an unknown shape|--shape cube --outer 5|--shape
REFUSALS

# With --min-gap, --clear-of, --append and --preview, as a band is.
"$cli" "${common[@]}" --shape ball --outer 3000 --count 200 --seed 4 >"$work/map.res"
cp "$work/map.res" "$work/map.orig"
"$cli" "${common[@]}" --shape ball --outer 3000 --count 100 --seed 5 >"$work/other.res"
"$cli" "${common[@]}" --radius 50 --shape shell --inner 1000 --outer 3000 --count 150 \
    --min-gap 20 --seed 6 --append "$work/map.res" --clear-of "$work/other.res" \
    --preview "$work/cluster.svg"
check "--append keeps the map's lines" cmp -s <(head -n 200 "$work/map.res") "$work/map.orig"
tail -n 150 "$work/map.res" >"$work/new.res"
check "--append adds the shape's lines" test "$(wc -l <"$work/new.res")" = 150
check "the appended spheres lie in the shell" \
    test "$(outside shell 0 0 0 1000 3000 0 <"$work/new.res")" = 0
closest() { # file-a file-b: the smallest gap between surfaces, a sphere of A and one of B
    awk -F, 'FNR == NR { x[NR] = $2; y[NR] = $3; z[NR] = $4; r[NR] = $8; n = NR; next }
        { for (i = 1; i <= n; i++) {
            d = sqrt((x[i]-$2)^2 + (y[i]-$3)^2 + (z[i]-$4)^2) - r[i] - $8
            if (d < best || best == "") best = d } }
        END { print best }' "$1" "$2"
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
check "the shape's spheres keep the gap from the map" at_least "$(closest "$work/new.res" "$work/map.orig")" 20
check "the shape's spheres keep the gap from --clear-of" \
    at_least "$(closest "$work/new.res" "$work/other.res")" 20
check "the preview is well-formed" xmllint --noout "$work/cluster.svg"
count() { xmllint --xpath "count($1)" "$work/cluster.svg"; }
check "the preview outlines the shell in both views" \
    test "$(count '//*[local-name()="g"][contains(@class,"outline")]/*[local-name()="polygon"]')" = 4
check "the preview draws the new spheres" \
    test "$(count '//*[local-name()="g"][@class="top asteroid"]/*')" = 150
check "the preview draws the map in grey" \
    test "$(count '//*[local-name()="g"][@class="top existing"]/*')" = 200
check "the preview's title names the shape" grep -q "shell 1,000 to 3,000" "$work/cluster.svg"

# A shape too small for its spheres is refused as a band is, and nothing is written.
cp "$work/map.orig" "$work/full.res"
"$cli" "${common[@]}" --shape ball --outer 500 --count 400 --min-gap 10 --seed 7 \
    --append "$work/full.res" 2>"$work/err"
check "a full shape exits 2" test $? = 2
check "a full shape says so" grep -q "make the shape larger" "$work/err"
check "a full shape leaves the map" cmp -s "$work/full.res" "$work/map.orig"

"$cli" "${common[@]}" --shape ring --inner 100 --outer 900 --count 40 --seed 8 \
    --output "$work/o.res"
"$cli" "${common[@]}" --shape ring --inner 100 --outer 900 --count 40 --seed 8 >"$work/o2.res"
check "--output holds what standard output gets" cmp -s "$work/o.res" "$work/o2.res"

finish
