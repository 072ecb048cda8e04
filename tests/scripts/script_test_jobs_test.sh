#!/usr/bin/env bash
# script/test's preset and job count: how many compilers and tests run at once, from its
# argument, else from CMake's and CTest's variables, and what it refuses before it installs or
# builds anything. It runs in a copy of script/ with a stand-in setup, and stand-ins of cmake
# and ctest first on the PATH that note what they were asked.
# Usage: script_test_jobs_test.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
source "$(dirname "$0")/../support/shell_check.sh"

mkdir -p "$work/copy/script" "$work/bin"
cp "$source_dir/script/test" "$work/copy/script/test"
printf '#!/bin/sh\necho "setup $*" >>"%s/asked"\n' "$work" >"$work/copy/script/setup"
for tool in cmake ctest; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/asked"\n' "$tool" "$work" >"$work/bin/$tool"
done
chmod +x "$work/copy/script/setup" "$work/bin/cmake" "$work/bin/ctest"
cores=$(nproc)

run() { # ENVIRONMENT ARGUMENTS: script/test's status, and what it asked of the stand-ins
    rm -f "$work/asked"
    # shellcheck disable=SC2086 # each is a list of words
    env -u CMAKE_BUILD_PARALLEL_LEVEL -u CTEST_PARALLEL_LEVEL $1 PATH="$work/bin:$PATH" \
        "$work/copy/script/test" $2 >/dev/null 2>"$work/said"
    status=$?
    asked=$(cat "$work/asked" 2>/dev/null)
}

# The environment (- for none), the arguments (- for none), then the build's and the tests'
# commands as run.
while IFS='|' read -r environment arguments build tests; do
    [ "$environment" = - ] && environment=
    [ "$arguments" = - ] && arguments=
    tests=${tests//CORES/$cores}
    run "$environment" "$arguments"
    what="script/test $arguments${environment:+ with $environment}"
    check "$what runs" test "$status" = 0
    check "$what installs the test tools" grep -qx "setup test" <<<"$asked"
    check "$what builds with: $build" grep -qx "cmake $build" <<<"$asked"
    check "$what tests with: $tests" grep -qx "ctest $tests" <<<"$asked"
done <<'TABLE'
-|-|--build --preset release|--preset release -j CORES
-|dev|--build --preset dev|--preset dev -j CORES
-|release 2|--build --preset release -j 2|--preset release -j 2
-|dev 3|--build --preset dev -j 3|--preset dev -j 3
-|2|--build --preset release -j 2|--preset release -j 2
CMAKE_BUILD_PARALLEL_LEVEL=3|-|--build --preset release -j 3|--preset release -j 3
CTEST_PARALLEL_LEVEL=4|-|--build --preset release|--preset release -j 4
CMAKE_BUILD_PARALLEL_LEVEL=3 CTEST_PARALLEL_LEVEL=4|dev|--build --preset dev -j 3|--preset dev -j 4
CMAKE_BUILD_PARALLEL_LEVEL=3 CTEST_PARALLEL_LEVEL=4|release 1|--build --preset release -j 1|--preset release -j 1
TABLE

# Refused with status 2 and a word on standard error, before anything is installed or built.
while IFS='|' read -r environment arguments; do
    [ "$environment" = - ] && environment=
    [ "$arguments" = - ] && arguments=
    run "$environment" "$arguments"
    what="script/test $arguments${environment:+ with $environment}"
    check "$what is refused (status $status)" test "$status" = 2
    check "$what says why" test -s "$work/said"
    check "$what runs nothing" test -z "$asked"
done <<'TABLE'
-|release 0
-|release -1
-|release two
-|0
-|fuzz
-|fuzz 2
-|release 2 more
CTEST_PARALLEL_LEVEL=many|-
CMAKE_BUILD_PARALLEL_LEVEL=0|-
TABLE
finish
