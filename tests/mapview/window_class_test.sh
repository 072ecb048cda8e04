#!/usr/bin/env bash
# The map window under a real X server (run inside xvfb-run): the class X11 gives its window is
# the one its desktop entry's StartupWMClass names, so that a task bar finds the entry, and the
# window carries an icon.
# Usage: window_class_test.sh PATH_TO_TALVANE_MAPVIEW DESKTOP_ENTRY
set -uo pipefail

mapview=$1 entry=$2
source "$(dirname "$0")/../support/shell_check.sh"

HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb "$mapview" >"$work/out" 2>&1 &
pid=$!
# Until its window is mapped: at most 20 s, for a loaded machine.
props=
for _ in $(seq 100); do
    props=$(xprop -name "Talvane Map View" WM_CLASS _NET_WM_ICON 2>/dev/null | head -n 2) &&
        [ -n "$props" ] && break
    props=
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p' <<<"$props")
check "the window was shown" test -n "$props"
check "the entry names a window class" test -n "$wanted"
check "the window's class is the entry's StartupWMClass ($class, $wanted)" test "$class" = "$wanted"
check "the window has an icon" grep -q '^_NET_WM_ICON(CARDINAL)' <<<"$props"
finish
