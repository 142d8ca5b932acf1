#!/usr/bin/env bash
# The Windows release: cross-built warning-free, packed as a zip and an installer, then run under
# Wine: the headless replays byte for byte against the Linux build of 10-test, the unit tests as
# rings_tests.exe, a real window under Xvfb, the installer and uninstaller, and the messages of
# bad command lines and damaged files. SDL2 and the Wine prefix are made once, in
# build/windows-deps/.
set -euo pipefail
export WINEPREFIX=$PWD/build/windows-deps/wine WINEDEBUG=-all
RINGS_CMAKE_ARGS=-DRINGS_WERROR=ON RINGS_WINDOWS_TESTS=ON scripts/windows.sh
version=$(sed -n 's/^project(rings VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for built in "build/windows/rings-$version-win64.zip" "build/windows/rings-$version-setup.exe"; do
    [ -s "$built" ] || { echo "FAIL: $built was not made"; exit 1; }
done
# The native build of 10-test registers the checks now that the Windows build is there.
cmake build >/dev/null
ctest --test-dir build -R '^windows\.' --output-on-failure --no-tests=error
