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
