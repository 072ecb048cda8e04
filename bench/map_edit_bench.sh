#!/usr/bin/env bash
# Writes a map of 1,000,000 spheres with the command line, times `check` of it (the median of
# RUNS runs, 3 unless set), then in the map window deletes 10,000 spheres spread over the file,
# undoes that, moves 10,000 and undoes that (map_edit_bench, offscreen), each until the file is
# replaced and until the map is shown again, and each of those beside check.
# Usage: [RUNS=5] map_edit_bench.sh PATH_TO_TALVANE_RESGEN_CLI PATH_TO_MAP_EDIT_BENCH
set -euo pipefail
cli=$1 bench=$2 runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
map=$work/million.res
"$cli" --band really-far --per-sphere 20 --radius 1500 --distribution belt --count 1000000 \
    --seed 1 --output "$map"
echo "$(wc -l <"$map") lines, $(($(stat -c %s "$map") / 1048576)) MiB, on $(nproc) cores"
for ((run = 0; run < runs; run++)); do
    /usr/bin/time -f '%e' -o "$work/report" "$cli" check "$map" >/dev/null || true
    tail -n 1 "$work/report"
done | sort -n | sed -n "$(((runs + 1) / 2))p" >"$work/median"
read -r check <"$work/median"
printf '%-28s %6.2f s (the median of %d runs)\n' "talvane-resgen-cli check" "$check" "$runs"
cp "$map" "$work/before.res"
QT_QPA_PLATFORM=offscreen "$bench" "$map" 2>/dev/null | tee "$work/edits"
awk -v c="$check" '/until the map/ {
    for (i = 1; i < NF; i++) {
        if ($(i + 1) == "s" && $(i + 2) == "on") disk = $i
        if ($(i + 1) == "s" && $(i + 2) == "until") shown = $i
    }
    printf "  %-26s %4.2fx check on disk, %4.2fx check until shown again\n", substr($0, 1, 26), disk / c, shown / c
}' "$work/edits"
cmp -s "$map" "$work/before.res" && echo "the file is byte for byte as it was after both undos"
