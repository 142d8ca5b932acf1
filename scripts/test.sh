#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# The suite is for the people changing the code: a new warning is an error here.
build_game -DRINGS_WERROR=ON
ctest --test-dir "$RINGS_BUILD" --output-on-failure -j"$(nproc)" "$@"
