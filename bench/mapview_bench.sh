#!/usr/bin/env bash
# Writes a map of one million lines with the command line (700,000 asteroid spheres really far
# out, 300,000 dust cloud spheres far out), times `check` of it, then opens it in the map window
# until it is drawn and times zoom steps (mapview_bench, offscreen); then times each view's
# paints of crowded balls of 300,000 and 1,000,000 spheres (mapview_bench --paint), which must
# stay within 50 ms a paint.
# Then the map window's peak memory beside each file's size: that million-line map, 37 MB of
# short lines that are all bad (three findings each), as much of one bad line repeated and of
# empty lines, crowded balls of about a million and eight million overlapping pairs, and a map of
# ten million lines with LF line ends (one finding each; about 800 MB, deleted once measured).
# Usage: mapview_bench.sh PATH_TO_TALVANE_RESGEN_CLI PATH_TO_MAPVIEW_BENCH [--memory-only]
set -euo pipefail
cli=$1 bench=$2 only=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
map=$work/million.res
"$cli" --band really-far --per-sphere 20 --radius 1500 --distribution belt --count 700000 \
    --seed 1 >"$map"
"$cli" --kind dustcloud --band far --per-sphere 5 --radius 800 --distribution dust --rate 3 \
    --count 300000 --seed 2 --append "$map"
if [[ $only != --memory-only ]]; then
    echo "$(wc -l <"$map") lines, $(($(stat -c %s "$map") / 1048576)) MiB"
    /usr/bin/time -f '%e %M' -o "$work/report" "$cli" check "$map" >/dev/null || true
    read -r seconds kib <"$work/report"
    awk -v s="$seconds" -v k="$kib" \
        'BEGIN { printf "talvane-resgen-cli check: %.2f s, peak memory %.0f MiB\n", s, k / 1024 }'
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$work/report" "$bench" "$map" \
        2>/dev/null
    read -r seconds kib <"$work/report"
    awk -v s="$seconds" -v k="$kib" \
        'BEGIN { printf "mapview_bench whole run: %.2f s, peak memory %.0f MiB\n", s, k / 1024 }'
    QT_QPA_PLATFORM=offscreen "$bench" --paint 2>/dev/null
fi

# The window's memory is to stay within 1.5 times the file plus 100 MB, whatever the file holds.
memory() { # label, file
    local bytes
    bytes=$(stat -c %s "$2")
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$work/report" "$bench" --open-only \
        "$2" >/dev/null 2>&1 || echo "  ($1: the window could not show it)"
    read -r seconds kib < <(tail -n 1 "$work/report")
    awk -v l="$1" -v s="$seconds" -v k="$kib" -v b="$bytes" 'BEGIN {
        limit = 1.5 * b / 1048576 + 100
        printf "%-44s %7.1f MiB file, %6.2f s, peak %7.1f MiB (limit %7.1f MiB) %s\n",
            l, b / 1048576, s, k / 1024, limit, k / 1024 <= limit ? "ok" : "OVER" }'
}
echo "map window memory (open until complete and its findings listed):"
memory "1,000,000 sound lines" "$map"
rm -f "$map"
awk 'BEGIN { for (i = 0; i < 2200000; ++i) printf "Resources%07d\n", i }' >"$work/bad.res"
memory "37 MB of short bad lines" "$work/bad.res"
awk 'BEGIN { for (i = 0; i < 11100000; ++i) printf "Resources%08d\n", i }' >"$work/bad.res"
memory "200 MB of short bad lines" "$work/bad.res"
awk 'BEGIN { for (i = 0; i < 3700000; ++i) print "Resources" }' >"$work/bad.res"
memory "37 MB of one bad line, repeated" "$work/bad.res"
awk 'BEGIN { for (i = 0; i < 37000000; ++i) print ""; print "Resources" }' >"$work/bad.res"
memory "37 MB of empty lines, one bad line" "$work/bad.res"
rm -f "$work/bad.res"
# Crowded balls: about a million overlapping pairs, within check's count, and eight times as many.
for count in 35000 100000; do
    "$cli" --shape ball --outer 5000 --radius 300 --count $count --seed 1 --distribution b \
        --per-sphere 1 --output "$work/ball.res"
    memory "ball of $count, $("$cli" check "$work/ball.res" | tail -n 1 | sed 's/.*errors, //')" \
        "$work/ball.res"
done
rm -f "$work/ball.res"
"$cli" --band really-far --per-sphere 20 --radius 1500 --distribution belt --count 10000000 \
    --seed 3 | tr -d '\r' >"$work/ten-million.res"
memory "10,000,000 sound lines, LF line ends" "$work/ten-million.res"
rm -f "$work/ten-million.res"
