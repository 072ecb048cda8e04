#!/usr/bin/env bash
# Unpacks the .deb into a scratch root as dpkg would and checks it: its dependencies, that it
# holds every file the install puts in place, that the command line runs from there and the
# window program is there with its libraries found, that the desktop entry starts it, and that
# every file that gives a version gives the project's one version, and the package its revision
# with the same list of releases in its changelog and its metadata.
# Usage: package_test.sh PACKAGE_DIR INSTALLED_ROOT VERSION PACKAGE_VERSION APP_ID
set -uo pipefail

dir=$1 installed=$2 version=$3 package_version=$4 id=$5
source "$(dirname "$0")/../support/shell_check.sh"

deb=$dir/talvane-resgen_${package_version}_$(dpkg --print-architecture).deb
check "the package is named for its version, revision and architecture" test -f "$deb"
root=$work/root
dpkg -x "$deb" "$root"
field() { dpkg-deb --field "$deb" "$1"; }

# The libraries come from the binaries; the font and Qt's platform plugins are loaded at run
# time, so the package has to name them itself.
depends=" $(field Depends | tr -d ,) "
for needed in libc6 libqt6widgets6 libstdc++6 fonts-liberation qt6-qpa-plugins; do
    check "depends on $needed" grep -qF " $needed " <<<"$depends"
done

listing() { (cd "$1" && find . -type f | sort); }
check "the package holds exactly what the install puts in place" \
    diff <(listing "$installed") <(listing "$root")
# The file type is only its package file: dpkg's triggers of shared-mime-info and
# desktop-file-utils build the MIME and desktop caches on install and remove, as for every
# Debian package, so the package carries no cache and no maintainer script of its own.
check "the MIME package file is the package's only file under mime/" \
    test "$(cd "$root/usr/share/mime" && find . -type f)" = ./packages/talvane-resgen.xml
check "no maintainer scripts" \
    test -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'inst$|rm$|triggers$')"

bin=$root/usr/bin
check "--version from the package" \
    test "$("$bin/talvane-resgen-cli" --version)" = "talvane-resgen-cli $version"
check "the window program is an executable" test -x "$bin/talvane-resgen"
check "the window program finds every library it links" \
    test -z "$(ldd "$bin/talvane-resgen" | grep 'not found')"
check "the map window program is an executable" test -x "$bin/talvane-mapview"
check "the map window program finds every library it links" \
    test -z "$(ldd "$bin/talvane-mapview" | grep 'not found')"
check "libqt6svg6 for the map window's SVG export" grep -qF " libqt6svg6 " <<<"$depends"
desktop=$root/usr/share/applications/$id.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
check "the desktop entry's Exec is the window program" test "${exec_line%% *}" = talvane-resgen
check "which the package installs" test -x "$bin/${exec_line%% *}"

# The one version: the programs, the desktop entries and the manual pages say it; the package
# is that version with its revision, and so are the newest entries of its Debian changelog and
# of both components' metadata.
check "the package's version is the programs' with a revision" \
    test "${package_version%-*}" = "$version"
check "package version" test "$(field Version)" = "$package_version"
check "desktop entry version" grep -qx "X-Talvane-Version=$version" "$desktop"
check "map window desktop entry version" \
    grep -qx "X-Talvane-Version=$version" "$root/usr/share/applications/$id.MapView.desktop"
releases() { xmllint --xpath '//release/@version' "$root/usr/share/metainfo/$1.metainfo.xml" |
    sed -E 's/^ *version="([^"]*)"$/\1/'; }
check "metainfo release" test "$(releases "$id" | head -n1)" = "$package_version"
check "map window metainfo release" test "$(releases "$id.MapView" | head -n1)" = "$package_version"
for page in talvane-resgen talvane-resgen-cli talvane-mapview; do
    check "$page.1 version" grep -q "^\.TH .* \"$page $version\"" \
        <(zcat "$root/usr/share/man/man1/$page.1.gz")
done
doc=$root/usr/share/doc/talvane-resgen
entries() { zcat "$doc/changelog.Debian.gz" | sed -nE 's/^talvane-resgen \(([^)]+)\) .*/\1/p'; }
check "Debian changelog version" test "$(entries | head -n1)" = "$package_version"
check "the Debian changelog and the metainfo list the same releases, newest first" \
    diff <(entries) <(releases "$id")
check "the programs' own changelog beside it" grep -q '^## \[1\.00\]' <(zcat "$doc/changelog.gz")
finish
