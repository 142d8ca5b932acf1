#!/usr/bin/env bash
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
RINGS_BUILD=$PWD/build-asan RINGS_CMAKE_ARGS="-DRINGS_SANITIZE=ON -DRINGS_BUILD_BENCH=OFF" \
    scripts/test.sh
