#!/usr/bin/env bash
# Reads and draws a map of a million spheres, and places 100,000 new spheres clear of it:
# the time, peak memory (GNU time) and picture size of each, beside what the placement costs
# without --min-gap plus a check of the map (its two parts).
# Usage: map_bench.sh PATH_TO_TALVANE_RESGEN_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --band far --per-sphere 20 --radius 150 --distribution belt --count 1000000 --seed 1 \
    >"$work/map.res"
measure() { # label, command...
    local label=$1
    shift
    /usr/bin/time -f '%e %M' -o "$work/report" "$@" >/dev/null 2>&1 || true
    read -r seconds kib < <(tail -n 1 "$work/report")
    awk -v l="$label" -v s="$seconds" -v k="$kib" \
        'BEGIN { printf "%-46s %6.2f s, peak memory %7.1f MiB\n", l, s, k / 1024 }'
}
measure "check, 1,000,000 lines" "$cli" check "$work/map.res"
measure "map, 1,000,000 spheres" "$cli" map "$work/map.res" --svg "$work/map.svg"
awk -v b="$(stat -c %s "$work/map.svg")" 'BEGIN { printf "%-46s %6.2f MB\n", "  its picture", b / 1e6 }'
new=(--band far --per-sphere 5 --radius 100 --distribution new --count 100000 --seed 2)
measure "100,000 new spheres, --min-gap 50 clear of it" \
    "$cli" "${new[@]}" --min-gap 50 --clear-of "$work/map.res"
measure "  the same without --min-gap" "$cli" "${new[@]}"
