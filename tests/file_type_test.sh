#!/usr/bin/env bash
# Checks the installed resource file type as a desktop reads it: the shared MIME database is
# built in a scratch data folder from the system's package files and the installed one, as the
# shared-mime-info trigger builds it on install, and files are typed through xdg-mime.
# (One database from all of them, as installed: given a folder each, Qt and GIO do not weigh
# one folder's globs against another's the same way.) A map
# the command line writes is a Talvane resource file; other .res files, text or not, are not;
# the map window is the default program for the type and not for plain text.
# Usage: file_type_test.sh ROOT
set -uo pipefail

root=$(realpath "$1")
source "$(dirname "$0")/support/shell_check.sh"

share=$work/share
mkdir -p "$share/mime/packages" "$share/applications" "$work/home" "$work/files"
# The user's own choices and caches stay out of it.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_DATA_DIRS=$share
# GNOME's way of typing a file (GIO), as its file manager does; without a desktop xdg-mime
# would fall back to file(1), which knows no shared MIME database.
export XDG_CURRENT_DESKTOP=GNOME

package_file=$root/usr/share/mime/packages/talvane-resgen.xml
check "the MIME package file is installed" test -f "$package_file"
check "it is well-formed XML" xmllint --noout "$package_file"
cp /usr/share/mime/packages/*.xml "$package_file" "$share/mime/packages/"
quiet() { test -z "$("$@" 2>&1)"; }
check "update-mime-database reads it without a word" quiet update-mime-database "$share/mime"

cd "$work/files" || exit 1
"$root/usr/bin/talvane-resgen-cli" --band far --distribution belt --per-sphere 20 --radius 1500 \
    --count 5 --seed 2026 --output map.res
cp map.res lines.txt
printf '[gd_resource type="Resource" format=3]\n' >godot.res
printf 'RSRC\0\0\0\0binary resource' >binary.res
printf 'name = belt\ncount = 5\n' >settings.res
printf '\r\nResources     Asteroid,1,2,3,Sphere,belt.dist,20,1500,3000,0,0,0,?\r\n' >late.res

type_of() { xdg-mime query filetype "$1"; }
is_type() { test "$(type_of "$1")" = "$2"; }
is_not_type() { test "$(type_of "$1")" != "$2"; }
ours=application/x-talvane-resources
check "a map the command line wrote is a Talvane resource file" is_type map.res $ours
while read -r file why; do
    check "$file is not claimed: $why" is_not_type "$file" $ours
done <<'EOF'
godot.res Godot's own text resource
binary.res a binary resource of another program
settings.res another program's text file named .res
late.res a first line that does not begin with Resources
lines.txt resource lines in a file not named .res
EOF
check "a Godot resource keeps Godot's type" is_type godot.res application/x-godot-resource

# Which program opens the type, from the installed desktop entries as the desktop-file-utils
# trigger indexes them.
cp "$root"/usr/share/applications/*.desktop "$share/applications/"
update-desktop-database "$share/applications"
mapview=$(basename "$root"/usr/share/applications/*.MapView.desktop)
check "the map window opens Talvane resource files" \
    test "$(xdg-mime query default $ours)" = "$mapview"
check "the map window does not take over plain text" \
    test "$(xdg-mime query default text/plain)" != "$mapview"
finish
