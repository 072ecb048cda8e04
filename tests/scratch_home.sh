#!/usr/bin/env bash
# The home the Qt tests run in, so that a test that writes settings or recent files is caught
# instead of filling the user's own ~/.config:
#   scratch_home.sh make DIR    an empty home, config, data and cache folder under DIR
#   scratch_home.sh check DIR   fails, naming them, if files appeared anywhere but where Qt's
#                               test mode keeps them (~/.qttest) or in the cache (fontconfig's)
set -uo pipefail

what=$1 dir=$2
case $what in
    make)
        rm -rf "$dir"
        mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/cache"
        ;;
    check)
        written=$(find "$dir/home" "$dir/config" "$dir/data" -path "$dir/home/.qttest" -prune \
            -o ! -type d -print)
        if [ -n "$written" ]; then
            printf 'FAIL: a Qt test wrote outside the test mode folder:\n%s\n' "$written" >&2
            exit 1
        fi
        echo "nothing written outside $dir/home/.qttest"
        ;;
esac
