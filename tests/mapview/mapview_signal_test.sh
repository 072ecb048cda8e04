#!/usr/bin/env bash
# A signal while the map window exports a picture ends the window by that signal and leaves the
# old picture whole, with no partial file beside it. The writer's test hook stops the export at
# the point named until a FIFO has been opened and closed; the signal is sent in between, so
# that it surely comes during the export.
# Usage: mapview_signal_test.sh PATH_TO_TALVANE_MAPVIEW
set -uo pipefail

mapview=$(realpath "$1")
source "$(dirname "$0")/../support/shell_check.sh"
set -m # background runs get the default signal actions, as from a terminal
export QT_QPA_PLATFORM=offscreen

printf 'Resources     Asteroid,1,1,1,Sphere,a.dist,1,1,2,0,0,0,?\r\n' >"$work/map.res"
mkfifo "$work/pause"
while IFS='|' read -r name picture point signal; do
    echo "the old picture, kept whole" >"$work/$picture"
    TALVANE_TEST_EXPORT="$work/$picture" TALVANE_TEST_PAUSE="$point:$work/pause" \
        "$mapview" "$work/map.res" 2>"$work/err" &
    pid=$!
    # Once the export waits at its point; a window that never gets there is ended.
    timeout 20 bash -c 'exec 3>"$1" && kill -s "$2" "$3"' _ "$work/pause" "$signal" "$pid" ||
        kill -s KILL "$pid"
    wait "$pid"
    status=$?
    check "$name: ends by the signal" test "$status" = $((128 + $(kill -l "$signal")))
    check "$name: the old picture is whole" test "$(cat "$work/$picture")" = "the old picture, kept whole"
    check "$name: no partial file" test "$(find "$work" -name ".$picture.*" | wc -l)" = 0
done <<'TABLE'
TERM before a PNG's rename|map.png|finish|TERM
TERM as a PNG is renamed|map.png|commit|TERM
INT before an SVG's rename|map.svg|finish|INT
HUP as an SVG is renamed|map.svg|commit|HUP
TABLE

# Without a signal, the same hook exports the picture whole.
TALVANE_TEST_EXPORT="$work/done.svg" timeout 60 "$mapview" "$work/map.res" 2>"$work/err"
check "an export left alone completes" test $? = 0
check "an export left alone writes the picture" grep -q '</svg>' "$work/done.svg"
finish
