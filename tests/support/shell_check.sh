# Shared by the shell tests: a scratch folder removed at exit, and check NAME COMMAND...,
# which counts the command's success or reports its failure; finish ends with the tally.
work=$(mktemp -d)
cleanups=()
trap 'for c in "${cleanups[@]}"; do eval "$c"; done; chmod -R u+w "$work"; rm -rf "$work"' EXIT
passed=0
failed=0

check() { # name, command...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name" >&2
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    test "$failed" = 0
}
