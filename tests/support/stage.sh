#!/usr/bin/env bash
# Fixtures of the installed-file tests, each made afresh from this build:
#   stage.sh install CMAKE BUILD_DIR ROOT   installs into ROOT as the package does (prefix /usr)
#   stage.sh package CPACK BUILD_DIR DIR    builds the .deb into DIR
set -euo pipefail

what=$1 tool=$2 build=$3 out=$4
rm -rf "$out"
case $what in
    install) DESTDIR=$out "$tool" --install "$build" --prefix /usr >/dev/null ;;
    package) "$tool" --config "$build/CPackConfig.cmake" -B "$out" >/dev/null ;;
esac
