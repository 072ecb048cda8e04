#!/usr/bin/env bash
# The homes the tests run in, so that a test that writes settings or recent files is caught
# instead of filling the user's own ~/.config:
#   scratch_home.sh make DIR [TEST...]  an empty home, config, data, cache, state and runtime
#                                       folder under DIR for the Qt and unit tests, and one set
#                                       under DIR/tests/TEST for each TEST named
#   scratch_home.sh check DIR           fails, naming them, if files appeared in the shared
#                                       home anywhere but where Qt's test mode keeps them
#                                       (~/.qttest) or in the cache (fontconfig's), or if the
#                                       caller's own home or configuration got any of ours
# Both run in the caller's environment: check compares the caller's folders with the time make
# ran.
set -uo pipefail

what=$1 dir=$2
shift 2

folders() { # DIR: the folders of one scratch home
    mkdir -p "$1/home" "$1/config" "$1/data" "$1/cache" "$1/state" "$1/runtime" &&
        chmod 700 "$1/runtime"
}

# Where the programs and Qt would write in the caller's home: the map window's settings, Qt's
# test mode, a test's settings without an organisation, and the address of a bus libdbus
# started for a display.
callers_places() {
    local home=${HOME:-} config=${XDG_CONFIG_HOME:-${HOME:-}/.config}
    local data=${XDG_DATA_HOME:-${HOME:-}/.local/share} cache=${XDG_CACHE_HOME:-${HOME:-}/.cache}
    local place
    [ -n "$home" ] || return 0
    for place in "$config/Talvane Map Tools" "$config/Unknown Organization" \
        "$data/Talvane Map Tools" "$cache/Talvane Map Tools" "$home/.qttest" \
        "$home/.dbus/session-bus"; do
        [ -e "$place" ] && printf '%s\0' "$place"
    done
}

case $what in
    make)
        rm -rf "$dir"
        folders "$dir" || exit 1
        for test in "$@"; do
            folders "$dir/tests/$test" || exit 1
        done
        touch "$dir/started"
        ;;
    check)
        status=0
        written=$(find "$dir/home" "$dir/config" "$dir/data" "$dir/state" \
            -path "$dir/home/.qttest" -prune -o ! -type d -print)
        if [ -n "$written" ]; then
            printf 'FAIL: a Qt or unit test wrote outside the test mode folder:\n%s\n' \
                "$written" >&2
            status=1
        fi
        mapfile -d '' places < <(callers_places)
        written=
        [ ${#places[@]} -eq 0 ] || written=$(find "${places[@]}" -newer "$dir/started" -print)
        if [ -n "$written" ]; then
            printf "FAIL: a test wrote into the caller's home or configuration:\n%s\n" \
                "$written" >&2
            status=1
        fi
        [ $status = 0 ] && echo "nothing written outside $dir/home/.qttest, nor into the caller's home"
        exit $status
        ;;
esac
