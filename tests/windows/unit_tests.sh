#!/usr/bin/env bash
# The unit tests built for Windows (rings_tests.exe, RINGS_WINDOWS_TESTS=ON scripts/windows.sh)
# pass under Wine: everything but the test files tests/windows_tests.cmake leaves out by name.
#
# Usage: unit_tests.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR SOURCE_DIR   (WINEPREFIX set)
set -u

tests=$(realpath "$2")/tests/rings_tests.exe
command -v wine >/dev/null || { echo "SKIP: wine is missing (packages wine, wine64)"; exit 77; }
if [ ! -f "$tests" ]; then
    echo "SKIP: $tests is not built (RINGS_WINDOWS_TESTS=ON scripts/windows.sh builds it)"
    exit 77
fi
export WINEDEBUG=-all
cd "$(dirname "$tests")" || exit 1
wine "$tests" --gtest_brief=1 >unit_tests.log 2>&1
rc=$?
tail -3 unit_tests.log
grep '^\[  FAILED  \]' unit_tests.log | head -20
if [ "$rc" -ne 0 ] || ! grep -q '^\[  PASSED  \]' unit_tests.log; then
    echo "FAIL: rings_tests.exe exited with $rc"
    exit 1
fi
echo "PASS: windows unit tests"
