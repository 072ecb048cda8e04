#!/usr/bin/env bash
# A machine without the packaging tools and an X server of its own still sets up a build with
# the tests, and builds and runs the unit tests; the tests that need those tools are listed but
# disabled. The tools are hidden in a private mount namespace (each covered by a file that cannot
# run), since CMake finds programs in /usr/bin whatever PATH says; so this needs root and unshare,
# and is skipped without them.
# Usage: missing_tools_test.sh SOURCE_DIR CMAKE CTEST
set -uo pipefail

source_dir=$1 cmake=$2 ctest=$3
source "$(dirname "$0")/../support/shell_check.sh"

hidden=(help2man xvfb-run dbus-run-session desktop-file-validate appstreamcli groff lexgrog
        dpkg-deb xdg-mime gio mimetype update-mime-database update-desktop-database lintian xprop)
# Each test and the tool it waits for; every other test is enabled.
disabled="accessibility_bus accessibility_findings bash_completion build_package file_type file_type_generic
install_into_scratch_root installed_metadata manual_pages package tst_map_screenshot window_class"

if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "skipped: hiding programs needs root and unshare -m"
    exit 77
fi

# Runs in the namespace: hides the tools, then sets up, builds and runs the unit tests.
inside() {
    local build=$1 tool path
    : >"$work/cannot-run"
    chmod 644 "$work/cannot-run"
    for tool in "${hidden[@]}"; do
        path=$(command -v "$tool") && mount --bind "$work/cannot-run" "$path"
    done
    "$cmake" -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTALVANE_BENCH=OFF >"$work/configure.log" 2>&1 || return 1
    "$ctest" --test-dir "$build" --show-only=json-v1 >"$work/tests.json" || return 1
    "$cmake" --build "$build" --target safe_file_tests >"$work/build.log" 2>&1 || return 1
    "$ctest" --test-dir "$build" -R '^SafeFileTest[.]' >"$work/run.log" 2>&1
}
export -f inside
export work source_dir cmake ctest
export hidden_list="${hidden[*]}"

check "with the tools hidden, the build is set up, and a unit test builds and runs" \
    unshare -m bash -c 'hidden=($hidden_list); inside "$work/build"'
for log in configure build run; do
    [ -s "$work/$log.log" ] && { echo "--- $log:"; tail -5 "$work/$log.log"; }
done

disabled_tests() {
    python3 -c 'import json, sys
for t in json.load(open(sys.argv[1]))["tests"]:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    if props.get("DISABLED"):
        print(t["name"])' "$work/tests.json" | sort | tr '\n' ' '
}
check "just the tests that need a hidden tool are disabled" \
    test "$(disabled_tests)" = "$(echo $disabled | tr ' ' '\n' | sort | tr '\n' ' ')"
check "help2man's absence is said" grep -q "help2man was not found" "$work/configure.log"
finish
