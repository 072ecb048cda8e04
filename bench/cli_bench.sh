#!/usr/bin/env bash
# Streams one million and ten million 3D lines to /dev/null and reports lines per second and the
# peak memory of each run (GNU time), then the same with a preview picture, into a file and
# with a seed (no clock readings: the work of the lines alone).
# Usage: cli_bench.sh PATH_TO_TALVANE_RESGEN_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measure() { # label, count, extra options...
    local label=$1 count=$2
    shift 2
    /usr/bin/time -f '%e %M' -o "$work/report" \
        "$cli" --band really-far --per-sphere 20 --radius 1500 --distribution belt \
        --count "$count" "$@" >/dev/null
    read -r seconds kib <"$work/report"
    awk -v l="$label" -v n="$count" -v s="$seconds" -v k="$kib" \
        'BEGIN { printf "%-22s %9d lines: %6.2f s, %5.2f million lines/s, peak memory %.1f MiB\n", l, n, s, n / s / 1e6, k / 1024 }'
}
for count in 1000000 10000000; do
    measure "standard output" "$count"
    measure "with a preview" "$count" --preview "$work/p.svg"
    measure "--output to a file" "$count" --output "$work/o.res"
    rm -f "$work/o.res"
    measure "with --seed" "$count" --seed 42
done
