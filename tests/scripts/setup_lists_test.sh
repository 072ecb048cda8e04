#!/usr/bin/env bash
# Checks script/setup's two package lists against what CMake finds when it sets up a build:
# every program and CMake package the project asks for, for building and running alone (tests
# and benchmarks off, as script/run sets up a fresh build), comes from a package that
# `script/setup run` installs or from what those depend on; with the tests and benchmarks on,
# everything asked for comes from `script/setup test`'s packages. So script/run needs none of the test tools, and
# script/test brings every one.
# Usage: setup_lists_test.sh SOURCE_DIR CMAKE
set -uo pipefail

source_dir=$1 cmake=$2
source "$(dirname "$0")/../support/shell_check.sh"

# The lists as script/setup has them, without running it (it would install them).
list() { # run or test: that setup's packages, one a line
    bash -c 'eval "$(sed -n "/^run_packages=(/,/^)/p; /^test_packages=(/,/^)/p" "$1")"
             [ "$2" = run ] && test_packages=()
             printf "%s\n" "${run_packages[@]}" "${test_packages[@]}"' _ \
        "$source_dir/script/setup" "$1"
}

# The installed packages a list brings: the list and everything it depends on.
closure() {
    # shellcheck disable=SC2046 # the names are words
    apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances $(list "$1") 2>/dev/null |
        sed -E 's/^ *(\|?(Pre)?Depends: )?<?([^ >:]+)(:[a-z0-9]+)?>?$/\3/' | sort -u
}

# What the project itself asks CMake for: the compiler and the build tool, every find_package
# (its _DIR) and every find_program of its own CMakeLists.txt files. What CMake's modules look
# for only in case it is there (git, valgrind, GLU) is not needed.
wanted() {
    echo CMAKE_CXX_COMPILER
    echo CMAKE_MAKE_PROGRAM
    grep -rhoE 'find_program\([A-Za-z0-9_$]+' --include=CMakeLists.txt --exclude-dir='build*' \
        "$source_dir" |
        sed -E 's/find_program\(//; s/\$.*$//'
}

# The package of each file CMake found for the project, one a line: package|path.
owners() {
    local names path real entry
    names=$(wanted | sort -u)
    while IFS= read -r line; do
        local name=${line%%:*}
        path=${line#*=}
        [[ $name == *_DIR ]] || grep -qx "$name" <<<"$names" ||
            { [[ $name == found_* ]] && grep -qx found_ <<<"$names"; } || continue
        real=$(realpath -e "$path" 2>/dev/null) || continue
        # With /bin merged into /usr/bin, dpkg may know a program by its old place.
        entry=$(dpkg -S "$real" 2>/dev/null || dpkg -S "/${real#/usr/}" 2>/dev/null) || entry=
        printf '%s|%s\n' "${entry%%:*}" "$path"
    done < <(grep -E '^[A-Za-z0-9_.-]+:(FILEPATH|PATH)=/' "$1/CMakeCache.txt")
}

essential() { test "$(dpkg-query -W -f='${Essential}' "$1" 2>/dev/null)" = yes; }

# Every package found comes from the setup's closure, or is essential to Debian.
covered() { # setup build_dir
    local allowed package path bad=0
    allowed=$(closure "$1")
    while IFS='|' read -r package path; do
        package=${package%%,*}
        [ -z "$package" ] && {
            echo "  $path belongs to no package" >&2
            bad=1
            continue
        }
        grep -qx "$package" <<<"$allowed" || essential "$package" || {
            echo "  $path comes from $package, which script/setup $1 does not install" >&2
            bad=1
        }
    done < <(owners "$2")
    return $bad
}

while read -r setup flags; do
    build=$work/build-$setup
    # shellcheck disable=SC2086 # the flags are words
    if "$cmake" -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release $flags \
        >"$work/$setup.log" 2>&1; then
        check "script/setup $setup: the build ($flags) finds only what it installs" \
            covered "$setup" "$build"
    else
        cat "$work/$setup.log" >&2
        check "script/setup $setup: the build ($flags) can be set up" false
    fi
done <<'EOF'
run -DBUILD_TESTING=OFF -DTALVANE_BENCH=OFF
test -DBUILD_TESTING=ON -DTALVANE_BENCH=ON
EOF

# The test tool chain the issue of one list brought to every script/run.
run_list=$(list run)
for tool in lintian clang imagemagick at-spi2-core xvfb libgtest-dev appstream; do
    check "script/setup run leaves out $tool" bash -c '! grep -qx "$1" <<<"$2"' _ "$tool" "$run_list"
done
check "script/setup test holds all of script/setup run" \
    test -z "$(comm -23 <(sort -u <<<"$run_list") <(list test | sort -u))"
finish
