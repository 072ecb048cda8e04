#!/usr/bin/env bash
# Checks crowded maps beside a sparse map of the same size: a million spheres in a ball where
# each overlaps about a fifth of the others, a million copies of one line, the smaller maps of
# the same kinds, and maps of two and three sizes of sphere, sparse and crowded, the smallest
# first and the largest first. Reports the wall time, the CPU time (user
# and system, every core) and the peak memory (GNU time) of `check`, the median of RUNS runs
# (3 unless set), and each map's wall time as a multiple of the sparse map's; then, given
# map_loader_bench, the same files loaded as the map window loads them; then, given parse_floor,
# the sparse map's lines a second on every core and on one (taskset -c 0) beside the floor, a
# plain loop that splits the lines and parses their six numbers.
# Usage: [RUNS=5] check_bench.sh PATH_TO_TALVANE_RESGEN_CLI [PATH_TO_MAP_LOADER_BENCH [PATH_TO_PARSE_FLOOR]]
set -euo pipefail
cli=$1 loader=${2:-} floor=${3:-} runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
common=(--per-sphere 20 --radius 1500 --distribution belt --seed 1)
"$cli" "${common[@]}" --band really-far --count 1000000 --output "$work/sparse.res"
"$cli" "${common[@]}" --shape ball --outer 5000 --count 1000000 --output "$work/ball.res"
"$cli" "${common[@]}" --shape ball --outer 5000 --count 300000 --output "$work/ball300k.res"
"$cli" "${common[@]}" --shape ball --outer 5000 --count 10000 --output "$work/ball10k.res"
# Two sizes far apart: the large spheres' search among the small ones' cells is the costly one.
"$cli" "${common[@]}" --band really-far --count 500000 --output "$work/sizes.res"
"$cli" --per-sphere 5 --radius 10 --distribution dust --seed 2 --band really-far --count 500000 \
    --append "$work/sizes.res"
"$cli" --per-sphere 5 --radius 10 --distribution dust --seed 2 --band really-far --count 500000 \
    --output "$work/sizes-small-first.res"
"$cli" "${common[@]}" --band really-far --count 500000 --append "$work/sizes-small-first.res"
# Crowded: specks in a ball, each within a fifth of the large spheres over the same ball.
balls() { # file, then radius count seed for each part
    local file=$1
    : >"$file"
    shift
    while [ $# -gt 0 ]; do
        "$cli" --shape ball --outer 5000 --distribution b --per-sphere 1 --radius "$1" \
            --count "$2" --seed "$3" >>"$file"
        shift 3
    done
}
balls "$work/crowd-small-first.res" 10 100000 4 3000 100000 5
balls "$work/crowd-large-first.res" 3000 100000 5 10 100000 4
balls "$work/three-small-first.res" 3 100000 1 100 100000 2 2000 20000 3
balls "$work/three-large-first.res" 2000 20000 3 100 100000 2 3 100000 1
"$cli" --shape ball --outer 3000 --distribution b --per-sphere 1 --radius 1 --count 20000 \
    --seed 5 --output "$work/specks.res"
"$cli" --shape ball --outer 3000 --distribution b --per-sphere 1 --radius 1500 --count 1000 \
    --seed 6 --append "$work/specks.res"
copies() { # count, file: the first line of the ball that many times
    awk -v n="$1" 'NR == 1 { for (i = 0; i < n; i++) print; exit }' "$work/ball.res" >"$2"
}
copies 1000000 "$work/same.res"
copies 100000 "$work/same100k.res"

sparse_wall=
files=()
measure() { # label, file, check's options
    local label=$1 file=$2
    files+=("$file")
    for ((run = 0; run < runs; run++)); do
        /usr/bin/time -f '%e %U %S %M' -o "$work/report" "$cli" check "${@:3}" "$file" >/dev/null ||
            true
        tail -n 1 "$work/report"
    done | sort -n | sed -n "$(((runs + 1) / 2))p" >"$work/median"
    read -r wall user sys kib <"$work/median"
    [ -z "$sparse_wall" ] && sparse_wall=$wall
    awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" -v k="$kib" -v b="$sparse_wall" \
        'BEGIN { printf "%-44s %6.2f s wall, %6.2f s CPU, peak memory %6.1f MiB, %4.2fx sparse\n", l, w, u + s, k / 1024, w / b }'
}
echo "check, the median of $runs runs, on $(nproc) cores:"
measure "sparse, 1,000,000 spheres (--band really-far)" "$work/sparse.res"
measure "ball, 1,000,000 spheres (--outer 5000)" "$work/ball.res"
measure "1,000,000 copies of one line" "$work/same.res"
measure "ball, 300,000 spheres" "$work/ball300k.res"
measure "100,000 copies of one line" "$work/same100k.res"
measure "two sizes: 500,000 of radius 1500 and of 10" "$work/sizes.res"
measure "two sizes, the small first" "$work/sizes-small-first.res"
measure "ball, 100,000 of radius 10, 100,000 of 3000" "$work/crowd-small-first.res"
measure "ball, the same, the large first" "$work/crowd-large-first.res"
measure "three sizes (3, 100, 2000), smallest first" "$work/three-small-first.res"
measure "three sizes, largest first" "$work/three-large-first.res"
# Every pair of 20,000 specks and 1,000 large spheres over them, about 2 million: memory stays
# that of the map, though every pair of two sizes comes before its later, larger sphere.
measure "specks, then large spheres, --max-overlaps 0" "$work/specks.res" --max-overlaps 0
# Every pair listed, about 7 million: memory stays that of the map, not of the pairs.
measure "ball, 10,000 spheres, --max-overlaps 0" "$work/ball10k.res" --max-overlaps 0
if [ -n "$loader" ]; then
    echo "The map window's loader, once each (until the lines are read; until all is found):"
    for file in "${files[@]}"; do
        /usr/bin/time -f '%e %U %S %M' -o "$work/report" "$loader" "$file" |
            sed "s|^$work/||"
        read -r wall user sys kib < <(tail -n 1 "$work/report")
        awk -v w="$wall" -v u="$user" -v s="$sys" -v k="$kib" \
            'BEGIN { printf "  %6.2f s wall, %6.2f s CPU, peak memory %6.1f MiB\n", w, u + s, k / 1024 }'
    done
fi
if [ -n "$floor" ]; then
    echo "Reading the sparse map of 1,000,000 lines, the median of $runs runs, beside its floor:"
    rate() { # label, command...: its wall time and lines a second
        local label=$1
        shift
        for ((run = 0; run < runs; run++)); do
            /usr/bin/time -f '%e' -o "$work/report" "$@" "$work/sparse.res" >/dev/null || true
            tail -n 1 "$work/report"
        done | sort -n | sed -n "$(((runs + 1) / 2))p" >"$work/median"
        awk -v l="$label" -v w="$(cat "$work/median")" \
            'BEGIN { printf "%-44s %6.2f s wall, %6.2f M lines/s\n", l, w, 1 / w }'
    }
    rate "check, every core ($(nproc))" "$cli" check
    rate "check, one core (taskset -c 0)" taskset -c 0 "$cli" check
    printf '%-44s %s\n' "floor, every core ($(nproc) threads)" "$("$floor" "$work/sparse.res" "$(nproc)")"
    printf '%-44s %s\n' "floor, one core" "$(taskset -c 0 "$floor" "$work/sparse.res" 1)"
fi
