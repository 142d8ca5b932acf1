# shellcheck shell=bash
# Shared by every end-to-end check: failures are counted and the script goes on, so one run
# names every fault it found. Sourced, not run; ctest runs only the scripts one level up.

failures=0

# fail MESSAGE...: one check failed.
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# report_checks PASS_LINE: exits 1 with the count when a check failed; else prints PASS_LINE.
report_checks() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1"
}

# require_binary PATH: the program under test must be there; a missing one is a fault of the
# build (exit 1), never a skip.
require_binary() {
    if [ ! -x "$1" ]; then
        echo "FAIL: no rings binary at $1"
        exit 1
    fi
}

# require_tools STATUS PACKAGES TOOL...: exits with STATUS, naming the packages, at the first
# tool that is not installed: 77 where the machine cannot run the test at all (counted as
# skipped), 1 where the test could run but its tools were forgotten.
require_tools() {
    local status=$1 packages=$2 tool
    shift 2
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 && continue
        if [ "$status" -eq 77 ]; then
            echo "SKIP: $tool is not installed (packages $packages)"
        else
            echo "FAIL: $tool is missing (packages $packages)"
        fi
        exit "$status"
    done
}
