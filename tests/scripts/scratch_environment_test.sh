#!/usr/bin/env bash
# Every test CTest runs, the unit tests too, is given a scratch home: HOME and each XDG folder
# of the user's point into SCRATCH, the home is made before it runs and checked after it, and
# the session bus is one no program can reach or start, so that no test reads or writes the
# caller's home, configuration or session. Only the two tests that make and check the homes
# run in the caller's environment.
# Usage: scratch_environment_test.sh CTEST BUILD_DIR SCRATCH
set -uo pipefail

ctest=$1 build=$2 scratch=$3
source "$(dirname "$0")/../support/shell_check.sh"

"$ctest" --test-dir "$build" --show-only=json-v1 >"$work/tests.json"
check "ctest lists the tests" test -s "$work/tests.json"

# One line for each test whose environment falls short: the test, then what it lacks.
python3 - "$work/tests.json" "$scratch" >"$work/short" 2>"$work/count" <<'EOF'
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
scratch = sys.argv[2].rstrip("/") + "/"
folders = ["HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
           "XDG_RUNTIME_DIR"]
print(len(tests), file=sys.stderr)
for test in tests:
    if test["name"] in ("scratch_home_made", "scratch_home_untouched"):
        continue
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = dict(e.split("=", 1) for e in props.get("ENVIRONMENT", []))
    lacks = [f for f in folders if not env.get(f, "").startswith(scratch)]
    if env.get("DBUS_SESSION_BUS_ADDRESS") != "disabled:":
        lacks.append("DBUS_SESSION_BUS_ADDRESS=disabled:")
    if "scratch_home" not in props.get("FIXTURES_REQUIRED", []):
        lacks.append("the scratch_home fixture")
    if lacks:
        print(test["name"] + ": " + ", ".join(lacks))
EOF
check "the test list reads" test $? = 0
# The unit tests are in the list too, not only the few named in CMakeLists.txt.
check "the list holds the unit tests ($(cat "$work/count") tests)" test "$(cat "$work/count")" -gt 200
short=$(wc -l <"$work/short")
check "every test has a scratch home and no session bus ($short do not)" test "$short" = 0
head -n 20 "$work/short" >&2
finish
