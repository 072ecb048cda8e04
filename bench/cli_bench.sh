#!/usr/bin/env bash
# Streams one million and ten million 3D lines to /dev/null and reports lines per second and the
# peak memory of each run (GNU time).
# Usage: cli_bench.sh PATH_TO_TALVANE_RESGEN_CLI
set -euo pipefail
cli=$1
for count in 1000000 10000000; do
    report=$(mktemp)
    /usr/bin/time -f '%e %M' -o "$report" \
        "$cli" --band really-far --per-sphere 20 --radius 1500 --distribution belt \
        --count "$count" >/dev/null
    read -r seconds kib <"$report"
    rm -f "$report"
    awk -v n="$count" -v s="$seconds" -v k="$kib" \
        'BEGIN { printf "%9d lines: %6.2f s, %5.2f million lines/s, peak memory %.1f MiB\n", n, s, n / s / 1e6, k / 1024 }'
done
