#!/usr/bin/env bash
# Builds the Windows release into build/windows/: rings-<version>-win64.zip (rings.exe, SDL2.dll,
# bmp/, sound/, README and licence as Windows text) and rings-<version>-setup.exe (a per-user
# installer with a Start-menu entry and an uninstaller). Installs what is missing, builds SDL2
# from Debian's own source for x86_64-w64-mingw32 once (kept in build/windows-deps/, with the
# headers of --submit's HTTP client from Debian's cpp-httplib source), then
# cross-builds the game with cmake/mingw-w64.cmake; the build-time generators run under Wine.
# RINGS_CMAKE_ARGS adds configure options (CI adds -DRINGS_WERROR=ON); RINGS_WINDOWS_TESTS=ON
# builds rings_tests.exe too.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WINDOWS_DEPS=$RINGS_ROOT/build/windows-deps
WINDOWS_OBJ=$RINGS_ROOT/build/windows-obj
WINDOWS_OUT=$RINGS_ROOT/build/windows
SDL2_PREFIX=$WINDOWS_DEPS/sdl2
CLIENT_HEADERS=$WINDOWS_DEPS/client-headers
# The Wine prefix the build's generators and the tests run in, made once.
export WINEPREFIX=${WINEPREFIX:-$WINDOWS_DEPS/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

ensure_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

# A source package of the deb-src entry of scripts/windows/sources.list, unpacked into
# build/windows-deps/src/DIR; apt reads that list with an index of its own under
# build/windows-deps, so the machine's own configuration is left alone.
fetch_source() {
    local package=$1 dir=$WINDOWS_DEPS/src/$2
    local apt_dir=$WINDOWS_DEPS/apt
    local apt_options=(-o "Dir::Etc::SourceList=$RINGS_ROOT/scripts/windows/sources.list"
        -o Dir::Etc::SourceParts=- -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$WINDOWS_DEPS/src"
    apt-get "${apt_options[@]}" -qq update
    (cd "$WINDOWS_DEPS/src" && apt-get "${apt_options[@]}" -qq --download-only source "$package")
    local dsc
    dsc=$(find "$WINDOWS_DEPS/src" -maxdepth 1 -name "${package}_*.dsc" | head -n 1)
    rm -rf "$dir"
    dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
}

build_sdl2() {
    [ -f "$SDL2_PREFIX/bin/SDL2.dll" ] && return 0
    echo "Building SDL2 for Windows (once)"
    [ -d "$WINDOWS_DEPS/src/sdl2" ] || fetch_source libsdl2 sdl2
    cmake -S "$WINDOWS_DEPS/src/sdl2" -B "$WINDOWS_DEPS/sdl2-obj" \
        -DCMAKE_TOOLCHAIN_FILE="$RINGS_ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$SDL2_PREFIX" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
        >/dev/null
    cmake --build "$WINDOWS_DEPS/sdl2-obj" -j"$(nproc)" >/dev/null
    cmake --install "$WINDOWS_DEPS/sdl2-obj" >/dev/null
}

# --submit's HTTP client: cpp-httplib as the single header of its Debian source (the binary
# package holds a Linux library), and nlohmann JSON's headers, which are the same everywhere.
# They go into an include directory of their own, since the cross compiler must not see the
# machine's /usr/include.
prepare_client_headers() {
    [ -f "$CLIENT_HEADERS/httplib.h" ] && return 0
    [ -f "$WINDOWS_DEPS/src/cpp-httplib/httplib.h" ] || fetch_source cpp-httplib cpp-httplib
    mkdir -p "$CLIENT_HEADERS"
    cp -r /usr/include/nlohmann "$CLIENT_HEADERS/"
    cp "$WINDOWS_DEPS/src/cpp-httplib/httplib.h" "$CLIENT_HEADERS/"
}

# The prefix is made once; later runs find it ready.
prepare_wine() {
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    echo "Making the Wine prefix (once)"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
}

build_game_for_windows() {
    # shellcheck disable=SC2086
    cmake -S "$RINGS_ROOT" -B "$WINDOWS_OBJ" -DCMAKE_TOOLCHAIN_FILE="$RINGS_ROOT/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DSDL2_DIR="$SDL2_PREFIX/lib/cmake/SDL2" \
        -DRINGS_CLIENT_HEADERS="$CLIENT_HEADERS" \
        -DRINGS_BUILD_BENCH=OFF -DRINGS_BUILD_TESTS="${RINGS_WINDOWS_TESTS:-OFF}" \
        ${RINGS_CMAKE_ARGS:-} >/dev/null
    cmake --build "$WINDOWS_OBJ" -j"$(nproc)"
}

build_sdl2
prepare_client_headers
prepare_wine
build_game_for_windows

# The folder the zip and the installer are made from: the program, SDL2, the data, and the
# README and licence as Windows text (CRLF).
stage_release() {
    local stage=$1
    rm -rf "$stage"
    mkdir -p "$stage/bmp" "$stage/sound"
    cp "$WINDOWS_OBJ/run/rings.exe" "$WINDOWS_OBJ/run/SDL2.dll" "$stage/"
    cp "$WINDOWS_OBJ"/run/bmp/*.bmp "$stage/bmp/"
    cp "$WINDOWS_OBJ"/run/sound/*.wav "$stage/sound/"
    sed 's/$/\r/' "$RINGS_ROOT/README.md" >"$stage/README.txt"
    sed 's/$/\r/' "$RINGS_ROOT/LICENSE" >"$stage/LICENSE.txt"
    x86_64-w64-mingw32-strip "$stage/rings.exe"
    # The uninstaller deletes the data files by name, one line each.
    (cd "$stage" && for file in bmp/*.bmp sound/*.wav; do
        # shellcheck disable=SC2016 # $INSTDIR is the installer's own variable, not the shell's
        printf '    Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
    done) >"$stage/uninstall-files.nsh"
}

package_release() {
    local version
    version=$(sed -n 's/^project(rings VERSION \([0-9.]*\).*/\1/p' "$RINGS_ROOT/CMakeLists.txt")
    local stage=$WINDOWS_OUT/rings-$version-win64
    stage_release "$stage"
    local zip=$WINDOWS_OUT/rings-$version-win64.zip
    rm -f "$zip"
    (cd "$WINDOWS_OUT" && zip -qrX "$zip" "rings-$version-win64" -x '*/uninstall-files.nsh')
    makensis -V2 -DVERSION="$version" -DSTAGE="$stage" \
        -DOUT="$WINDOWS_OUT/rings-$version-setup.exe" "$RINGS_ROOT/packaging/windows/rings.nsi" >/dev/null
    echo "Built $zip and $WINDOWS_OUT/rings-$version-setup.exe"
}

package_release
# A native build configured before the Windows build existed registers its checks now.
if [ -f "$RINGS_BUILD/CMakeCache.txt" ]; then
    cmake "$RINGS_BUILD" >/dev/null
fi
