#!/usr/bin/env bash
# Checks the installed desktop entry, AppStream metadata and icon with Debian's validators:
# any error, warning or hint fails.
# Usage: installed_metadata_test.sh ROOT APP_ID
set -uo pipefail

root=$1 id=$2
source "$(dirname "$0")/../support/shell_check.sh"

desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml

# Fails on any word from the command, not only on its status: desktop-file-validate reports
# hints with status 0.
silent() {
    local out status
    out=$("$@" 2>&1)
    status=$?
    [ -n "$out" ] && printf '%s\n' "$out" >&2
    [ "$status" = 0 ] && [ -z "$out" ]
}
# appstreamcli reports its infos on every run (the test id's top-level domain is not one it
# knows); errors and warnings fail.
appstream_clean() {
    local out status
    out=$(appstreamcli validate-tree --no-net "$1" 2>&1)
    status=$?
    printf '%s\n' "$out" >&2
    [ "$status" = 0 ] && ! grep -qE '^ *[EW]: ' <<<"$out"
}
value() { sed -n "s/^$1=//p" "$desktop"; }

check "desktop entry installed under the application id" test -f "$desktop"
check "metainfo installed under the application id" test -f "$metainfo"
check "desktop-file-validate: nothing to report" silent desktop-file-validate "$desktop"
check "appstreamcli: metainfo and the desktop entry it launches" appstream_clean "$root/usr"
icon=$root/usr/share/icons/hicolor/scalable/apps/$(value Icon).svg
check "the entry's icon is installed" test -f "$icon"
check "the icon is well-formed SVG" xmllint --noout "$icon"

# The map window's own entry: it opens a resource file given to it.
mapview=$root/usr/share/applications/$id.MapView.desktop
check "map window entry installed beside it" test -f "$mapview"
check "desktop-file-validate: nothing to report of the map window entry" \
    silent desktop-file-validate "$mapview"
check "the map window entry starts talvane-mapview on a file" \
    grep -qx 'Exec=talvane-mapview %f' "$mapview"
# Qt names an X11 window's class after the program (its application name, talvane-mapview),
# which is what a task bar matches against the entry.
check "the map window entry names its window class, the program's name" \
    grep -qx 'StartupWMClass=talvane-mapview' "$mapview"
check "the map window entry opens Talvane resource files, and only those" \
    grep -qx 'MimeType=application/x-talvane-resources;' "$mapview"
check "the map window entry's icon is installed" \
    test -f "$root/usr/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$mapview").svg"

# The map window is a component of its own in the software centre, for its entry and its type.
mapview_info=$root/usr/share/metainfo/$id.MapView.metainfo.xml
xpath() { xmllint --xpath "string($2)" "$1"; }
check "map window metainfo installed beside it" test -f "$mapview_info"
check "the map window component launches the map window entry" \
    test "$(xpath "$mapview_info" '//launchable[@type="desktop-id"]')" = "$(basename "$mapview")"
check "the map window component opens Talvane resource files" \
    test "$(xpath "$mapview_info" '//provides/mediatype')" = application/x-talvane-resources
check "talvane-mapview is provided by the map window's component alone" \
    test "$(xmllint --xpath 'count(//provides/binary[.="talvane-mapview"])' "$metainfo" \
        "$mapview_info" 2>/dev/null | paste -sd ' ')" = "0 1"

# The map window edits its file: its entry, its component and its manual page say so.
check "the map window entry calls it an editor" \
    grep -qx 'GenericName=Resource File Editor' "$mapview"
description=$(xpath "$mapview_info" '//description' | tr -s ' \n' ' ')
for word in Adding Deleting moving undo Layers; do
    check "the map window's description names $word" grep -qi "$word" <<<"$description"
done
manual=$(zcat "$root/usr/share/man/man1/talvane-mapview.1.gz" | groff -man -Tutf8 -P-bou \
    -rLL=5000n -rHY=0 2>/dev/null | tr -s ' \n' ' ')
for said in "Dragging a chosen sphere moves all the chosen spheres" "Delete removes" \
    "Ctrl+Z and Ctrl+Shift+Z undo and redo" "Ctrl+Return adds them to the file"; do
    check "the manual page says: $said" grep -qF "$said" <<<"$manual"
done
check "the manual page no longer says a drag moves the map" \
    test "$(grep -c 'Drag moves the map' <<<"$manual")" = 0
finish
