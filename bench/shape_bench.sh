#!/usr/bin/env bash
# Ten million ring spheres to /dev/null beside as many band spheres, in turns, each run measured
# by GNU time -v: the median seconds, lines per second and the largest peak memory of each, and
# the ring's time over the band's, with the clock and with a seed.
# Usage: shape_bench.sh PATH_TO_TALVANE_RESGEN_CLI [RUNS] [COUNT]
set -euo pipefail
cli=$1 runs=${2:-5} count=${3:-10000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(--per-sphere 20 --radius 800 --distribution belt --count "$count")
ring="--shape ring --inner 40000 --outer 60000 --thickness 2000 --center 250000,-100000,0"
declare -A options=(
    [band]="--band far"
    [ring]="$ring"
    [band-seeded]="--band far --seed 42"
    [ring-seeded]="$ring --seed 42"
)
for ((run = 0; run < runs; run++)); do
    for name in band ring band-seeded ring-seeded; do
        read -ra extra <<<"${options[$name]}"
        /usr/bin/time -v -o "$work/report" "$cli" "${common[@]}" "${extra[@]}" >/dev/null
        awk -v n="$name" '/Elapsed \(wall clock\)/ { split($NF, t, ":"); s = t[1] * 60 + t[2] }
            /Maximum resident set size/ { k = $NF }
            END { print n, s, k }' "$work/report" >>"$work/runs"
    done
done
awk -v count="$count" '
    { seconds[$1] = seconds[$1] " " $2; if ($3 > kib[$1]) kib[$1] = $3 }
    function median(list,    v, n, i, j, t) {
        n = split(list, v, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    END {
        for (name in seconds) m[name] = median(seconds[name])
        for (name in m)
            printf "%-11s %d lines: %6.2f s, %5.2f million lines/s, peak memory %.1f MiB\n",
                name, count, m[name], count / m[name] / 1e6, kib[name] / 1024
        printf "ring / band: %.2f\n", m["ring"] / m["band"]
        printf "ring / band, both with --seed: %.2f\n", m["ring-seeded"] / m["band-seeded"]
    }' "$work/runs"
