#!/usr/bin/env bash
# Checks the installed resource file type as a desktop reads it: the shared MIME database is
# built in a scratch data folder from the system's package files and the installed one, as the
# shared-mime-info trigger builds it on install, and files are typed through xdg-mime and opened
# through xdg-open, as a file manager or a terminal does. (One database from all of them, as
# installed: given a folder each, Qt and GIO do not weigh one folder's globs against another's
# the same way.) A map the command line writes is a Talvane resource file and opens in the map
# window; other .res files, text or not, are not; the map window is the default program for
# the type and not for plain text.
# Usage: file_type_test.sh ROOT DESKTOP
#   DESKTOP gnome    GNOME's way of typing a file, GIO (gio info, gio open), as its file
#                    manager does
#   DESKTOP generic  xdg-utils' way on a desktop it does not know (no XDG_CURRENT_DESKTOP):
#                    the mimetype program of File::MimeInfo, which reads the same database
#                    but weighs names and contents its own way
set -uo pipefail

root=$(realpath "$1") desktop=$2
source "$(dirname "$0")/../support/shell_check.sh"

share=$work/share
mkdir -p "$share/mime/packages" "$share/applications" "$work/home" "$work/files" "$work/bin"
# The user's own choices and caches stay out of it, and so does any session bus.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_DATA_DIRS=$share DBUS_SESSION_BUS_ADDRESS=disabled:
unset KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID MATE_DESKTOP_SESSION_ID DESKTOP_SESSION
case $desktop in
    gnome) export XDG_CURRENT_DESKTOP=GNOME ;;
    generic) unset XDG_CURRENT_DESKTOP ;;
    *)
        echo "Usage: file_type_test.sh ROOT gnome|generic" >&2
        exit 2
        ;;
esac

package_file=$root/usr/share/mime/packages/talvane-resgen.xml
check "the MIME package file is installed" test -f "$package_file"
check "it is well-formed XML" xmllint --noout "$package_file"
cp /usr/share/mime/packages/*.xml "$package_file" "$share/mime/packages/"
quiet() { test -z "$("$@" 2>&1)"; }
check "update-mime-database reads it without a word" quiet update-mime-database "$share/mime"

cd "$work/files" || exit 1
"$root/usr/bin/talvane-resgen-cli" --band far --distribution belt --per-sphere 20 --radius 1500 \
    --count 5 --seed 2026 --output map.res
"$root/usr/bin/talvane-resgen-cli" --kind dustcloud --band close --distribution nebula \
    --per-sphere 5 --radius 800 --count 5 --seed 2026 --output clouds.res
cp map.res lines.txt
printf '[gd_resource type="Resource" format=3]\n' >godot.res
printf 'RSRC\0\0\0\0binary resource' >binary.res
printf 'name = belt\ncount = 5\n' >settings.res
printf 'Resources to gather: wood, stone\n' >notes.res
printf 'Resources    Asteroid,1,2,3,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n' >spaced.res
printf '\r\nResources     Asteroid,1,2,3,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n' >late.res

# xdg-mime says which way it typed the file when asked to tell.
way_of() { XDG_UTILS_DEBUG_LEVEL=1 xdg-mime query filetype "$1" 2>&1 >/dev/null; }
case $desktop in
    gnome) check "xdg-mime asks GIO" grep -q '^Running gio info' <<<"$(way_of map.res)" ;;
    generic) check "xdg-mime asks mimetype" grep -q '^Running mimetype' <<<"$(way_of map.res)" ;;
esac

type_of() { xdg-mime query filetype "$1"; }
is_type() { test "$(type_of "$1")" = "$2"; }
is_not_type() { test "$(type_of "$1")" != "$2"; }
ours=application/x-talvane-resources
check "a map the command line wrote is a Talvane resource file" is_type map.res $ours
check "a map of dust clouds is one too" is_type clouds.res $ours
check "so is a map whose first line has a space too few: the map window says what is wrong" \
    is_type spaced.res $ours
while read -r file why; do
    check "$file is not claimed: $why" is_not_type "$file" $ours
done <<'EOF'
godot.res Godot's own text resource
binary.res a binary resource of another program
settings.res another program's text file named .res
notes.res a text named .res that begins with the word Resources
late.res a first line that does not begin with Resources
EOF
check "a Godot resource keeps Godot's type" is_type godot.res application/x-godot-resource
# GIO goes by the name where only one type has it; File::MimeInfo reads a resource line at the
# start of any file first, whatever its name.
[ "$desktop" = gnome ] &&
    check "lines.txt is not claimed: resource lines in a file not named .res" \
        is_not_type lines.txt $ours

# Which program opens the type, from the installed desktop entries as the desktop-file-utils
# trigger indexes them.
cp "$root"/usr/share/applications/*.desktop "$share/applications/"
update-desktop-database "$share/applications"
mapview=$(basename "$root"/usr/share/applications/*.MapView.desktop)
check "the map window opens Talvane resource files" \
    test "$(xdg-mime query default $ours)" = "$mapview"
check "the map window does not take over plain text" \
    test "$(xdg-mime query default text/plain)" != "$mapview"

# And xdg-open starts it with the map: a stand-in of the same name, first on the PATH, notes
# what it was given. It is started in the background (GIO does not wait for it). No browser is
# tried instead.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/opened"\n' "$work" >"$work/bin/talvane-mapview"
chmod +x "$work/bin/talvane-mapview"
opened() { # FILE: xdg-open FILE, then what the map window was given, within 20 s
    rm -f "$work/opened"
    DISPLAY=not-a-display BROWSER=false PATH=$work/bin:$PATH timeout 20 xdg-open "$1" \
        </dev/null >/dev/null 2>&1
    for _ in $(seq 100); do
        [ -s "$work/opened" ] && break
        sleep 0.2
    done
    cat "$work/opened" 2>/dev/null
}
check "xdg-open map.res opens the map window with it" grep -q 'map\.res$' <<<"$(opened map.res)"
finish
