#!/usr/bin/env bash
# Every figure of the performance table beside its floor, measured in the same run, and the
# ratio, as a Markdown table: reading a map against a plain parse loop, the map window against
# the file's size, generation against the bare clock readings, seeded lines against formatting
# six integers a line, a ring against the band, the window's click against setPlainText, and
# --min-gap against its two parts. Times are medians of RUNS runs (3 unless set); peak memory
# comes from GNU time, the largest of the runs (of the whole benchmark process for the C++
# benchmarks).
# Usage: [RUNS=5] floor_table.sh BUILD_DIR   (a release build with -DTALVANE_BENCH=ON)
set -euo pipefail
build=$1 runs=${RUNS:-3}
cli=$build/cli/talvane-resgen-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# Runs a command RUNS times under GNU time; prints the median seconds and the largest peak KiB.
timed() {
    for ((run = 0; run < runs; run++)); do
        /usr/bin/time -f '%e %M' -o "$work/report" "$@" >/dev/null 2>&1 || true
        tail -n 1 "$work/report"
    done | sort -n | awk '{ s[NR] = $1; if ($2 > k) k = $2 } END { print s[int((NR + 1) / 2)], k }'
}
# The medians in ms of some Google Benchmarks, run in turns in one process, one a line in the
# order named, then the peak KiB of the process.
bench_ms() { # binary, names...
    local binary=$1
    shift
    local names
    names=$(IFS='|'; echo "$*")
    /usr/bin/time -f '%M' -o "$work/report" "$binary" --benchmark_filter="^($names)\$" \
        --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
        --benchmark_format=csv 2>/dev/null >"$work/csv"
    for name in "$@"; do
        awk -F, -v n="\"$name\"" '$1 == n { print $3 }' "$work/csv" | sort -g |
            awk '{ v[NR] = $1 } END { printf "%.1f\n", v[int((NR + 1) / 2)] }'
    done
    tail -n 1 "$work/report"
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
row() { printf '| %s | %s | %s | %s | %s |\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f×", a / b }'; }

common=(--per-sphere 20 --radius 1500 --distribution belt --seed 1)
"$cli" "${common[@]}" --band really-far --count 1000000 --output "$work/sparse.res"
"$cli" --band really-far --per-sphere 20 --radius 1500 --distribution belt --count 700000 \
    --seed 1 >"$work/million.res"
"$cli" --kind dustcloud --band far --per-sphere 5 --radius 800 --distribution dust --rate 3 \
    --count 300000 --seed 2 --append "$work/million.res"
"$cli" --band far --per-sphere 20 --radius 150 --distribution belt --count 1000000 --seed 1 \
    >"$work/map.res"

echo "On $(nproc) cores, medians of $runs runs ($(date -u +%Y-%m-%d)):"
echo
row work "this run" "floor, same run" ratio "peak memory"
row --- --- --- --- ---

read -r wall kib < <(timed "$cli" check "$work/sparse.res")
read -r one onekib < <(timed taskset -c 0 "$cli" check "$work/sparse.res")
floor_all=$("$build/bench/parse_floor" "$work/sparse.res" "$(nproc)" | awk '{ print $1 }')
floor_one=$(taskset -c 0 "$build/bench/parse_floor" "$work/sparse.res" 1 | awk '{ print $1 }')
lines() { awk -v s="$1" 'BEGIN { printf "%.2f M lines/s", 1 / s }'; }
row "\`check\`, 1,000,000 lines ($(($(stat -c %s "$work/sparse.res") / 1000000)) MB), every core" \
    "$wall s, $(lines "$wall")" "parse loop on $(nproc) threads: $floor_all s" \
    "$(ratio "$wall" "$floor_all")" "$(mib "$kib")"
row "\`check\`, the same, one core (\`taskset -c 0\`)" "$one s, $(lines "$one")" \
    "parse loop on one: $floor_one s" "$(ratio "$one" "$floor_one")" "$(mib "$onekib")"

for ((run = 0; run < runs; run++)); do
    /usr/bin/time -f '%M' -o "$work/report" "$build/bench/mapview_bench" --open-only \
        "$work/million.res" 2>/dev/null | head -n 1 | sed 's/.*drawn after \([0-9]*\) ms$/\1/'
    tail -n 1 "$work/report"
done | paste - - | sort -n | awk '{ t[NR] = $1; if ($2 > k) k = $2 }
    END { printf "%.2f %d\n", t[int((NR + 1) / 2)] / 1000, k }' >"$work/window"
read -r seconds kib <"$work/window"
bytes=$(stat -c %s "$work/million.res")
row "the map window, 1,000,000 lines, until complete" "$seconds s" \
    "the file: $(mib $((bytes / 1024)))" \
    "$(awk -v k="$kib" -v b="$bytes" 'BEGIN { printf "%.2f× the file", k * 1024 / b }')" \
    "$(mib "$kib")"

for mode in ThreeD Flat; do
    { read -r ms; read -r floor; read -r kib; } < <(bench_ms "$build/bench/generation_bench" \
        BM_Generate$mode BM_ClockFloor$mode)
    row "generation, 100,000 $([ $mode = Flat ] && echo flat || echo 3D) lines, clock reseeding" \
        "$ms ms" "bare clock readings: $floor ms" "$(ratio "$ms" "$floor")" "$(mib "$kib")"
done

read -r seconds kib < <(timed "$cli" --band really-far --per-sphere 20 --radius 1500 \
    --distribution belt --count 10000000 --seed 42)
{ read -r floor; read -r _; } < <(bench_ms "$build/bench/generation_bench" BM_SixIntegersFloor)
row "\`--seed\`, 10,000,000 lines to \`/dev/null\`" \
    "$seconds s, $(awk -v s="$seconds" 'BEGIN { printf "%.1f M lines/s", 10 / s }')" \
    "six integers a line by \`to_chars\`: $(awk -v f="$floor" 'BEGIN { printf "%.2f s", f / 1000 }')" \
    "$(ratio "$seconds" "$(awk -v f="$floor" 'BEGIN { print f / 1000 }')")" "$(mib "$kib")"

shape=(--per-sphere 20 --radius 800 --distribution belt --count 2000000 --seed 42)
read -r ring ringkib < <(timed "$cli" "${shape[@]}" --shape ring --inner 40000 --outer 60000 \
    --thickness 2000 --center 250000,-100000,0)
read -r band _ < <(timed "$cli" "${shape[@]}" --band far)
row "\`--shape ring\` with a thickness, 2,000,000, \`--seed\`" "$ring s" \
    "\`--band far\`, the same: $band s" "$(ratio "$ring" "$band")" "$(mib "$ringkib")"

{ read -r click; read -r floor; read -r kib; } < <(bench_ms "$build/bench/window_bench" \
    BM_GenerateClick BM_SetPlainTextFloor)
row "a 100,000-sphere click in the window ($QT_QPA_PLATFORM)" "$click ms" \
    "\`setPlainText\` on a fresh box: $floor ms" "$(ratio "$click" "$floor")" "$(mib "$kib")"

new=(--band far --per-sphere 5 --radius 100 --distribution new --count 100000 --seed 2)
read -r gap kib < <(timed "$cli" "${new[@]}" --min-gap 50 --clear-of "$work/map.res")
read -r check _ < <(timed "$cli" check "$work/map.res")
read -r plain _ < <(timed "$cli" "${new[@]}")
parts=$(awk -v a="$check" -v b="$plain" 'BEGIN { print a + b }')
row "100,000 spheres \`--min-gap 50\` clear of a 1,000,000 map" "$gap s" \
    "\`check\` of the map $check s + plain generation $plain s" "$(ratio "$gap" "$parts")" \
    "$(mib "$kib")"
