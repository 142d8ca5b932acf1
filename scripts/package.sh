#!/usr/bin/env bash
# Builds the Debian packages build-deb/rings_<version>_<arch>.deb, rings-board_<version>_<arch>.deb
# and rings-data_<version>_all.deb: a Release build with Debian's compiler and linker flags
# (dpkg-buildflags), installed under /usr with the game in /usr/games as Debian's policy has it
# and the score server in /usr/bin, packed by CPack. The packages repeat byte
# for byte: every time stamp is the last commit's and no build path reaches the binary.
# RINGS_CMAKE_ARGS adds configure options.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" dpkg-dev
build=${RINGS_DEB_BUILD:-$RINGS_ROOT/build-deb}
cd "$RINGS_ROOT"
# Every hardening feature Debian offers, immediate binding included.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$RINGS_ROOT" log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH
# Source and build paths as the compiler sees them are mapped away (dpkg-buildflags maps only
# the working directory).
prefix_maps="-ffile-prefix-map=$RINGS_ROOT=. -ffile-prefix-map=$(realpath -m "$build")=build"
# shellcheck disable=SC2086
cmake -S "$RINGS_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) $prefix_maps" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DRINGS_BOARD_BINDIR=bin \
    -DRINGS_BUILD_TESTS=OFF -DRINGS_BUILD_BENCH=OFF ${RINGS_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/rings_*.deb "$build"/rings-board_*.deb "$build"/rings-data_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/rings_*.deb "$build"/rings-board_*.deb "$build"/rings-data_*.deb
