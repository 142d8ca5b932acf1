#!/usr/bin/env bash
# Builds the Debian package build-deb/rings_<version>_<arch>.deb: a Release build with Debian's
# compiler and linker flags (dpkg-buildflags), installed under /usr with the game in /usr/games
# as Debian's policy has it, packed by CPack. RINGS_CMAKE_ARGS adds configure options.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" dpkg-dev
build=${RINGS_DEB_BUILD:-$RINGS_ROOT/build-deb}
cd "$RINGS_ROOT"
# Every hardening feature Debian offers, immediate binding included.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
# shellcheck disable=SC2086
cmake -S "$RINGS_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
    -DRINGS_BUILD_TESTS=OFF -DRINGS_BUILD_BENCH=OFF ${RINGS_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/rings_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/rings_*.deb
