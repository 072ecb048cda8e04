#!/usr/bin/env bash
# Fixtures of the installed-file tests, each made afresh from this build:
#   stage.sh install CMAKE BUILD_DIR ROOT   installs into ROOT as a package would (prefix /usr)
set -euo pipefail

what=$1 tool=$2 build=$3 out=$4
rm -rf "$out"
case $what in
    install) DESTDIR=$out "$tool" --install "$build" --prefix /usr >/dev/null ;;
esac
