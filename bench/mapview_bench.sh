#!/usr/bin/env bash
# Writes a map of one million lines with the command line (700,000 asteroid spheres really far
# out, 300,000 dust cloud spheres far out), times `check` of it, then opens it in the map window
# until it is drawn and times zoom steps (mapview_bench, offscreen); then times each view's
# paints of crowded balls of 300,000 and 1,000,000 spheres (mapview_bench --paint), which must
# stay within 50 ms a paint.
# Usage: mapview_bench.sh PATH_TO_TALVANE_RESGEN_CLI PATH_TO_MAPVIEW_BENCH
set -euo pipefail
cli=$1 bench=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
map=$work/million.res
"$cli" --band really-far --per-sphere 20 --radius 1500 --distribution belt --count 700000 \
    --seed 1 >"$map"
"$cli" --kind dustcloud --band far --per-sphere 5 --radius 800 --distribution dust --rate 3 \
    --count 300000 --seed 2 --append "$map"
echo "$(wc -l <"$map") lines, $(($(stat -c %s "$map") / 1048576)) MiB"
/usr/bin/time -f '%e %M' -o "$work/report" "$cli" check "$map" >/dev/null || true
read -r seconds kib <"$work/report"
awk -v s="$seconds" -v k="$kib" \
    'BEGIN { printf "talvane-resgen-cli check: %.2f s, peak memory %.0f MiB\n", s, k / 1024 }'
QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$work/report" "$bench" "$map" 2>/dev/null
read -r seconds kib <"$work/report"
awk -v s="$seconds" -v k="$kib" \
    'BEGIN { printf "mapview_bench whole run: %.2f s, peak memory %.0f MiB\n", s, k / 1024 }'
QT_QPA_PLATFORM=offscreen "$bench" --paint 2>/dev/null
