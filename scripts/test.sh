#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Under CI=true a test that
# skipped (exit 77, or a skipped Google Test case) fails the run: it proved nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# The suite is for the people changing the code: a new warning is an error here.
build_game -DRINGS_WERROR=ON
if [ "${CI:-}" != true ]; then
    exec ctest --test-dir "$RINGS_BUILD" --output-on-failure -j"$(nproc)" "$@"
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --test-dir "$RINGS_BUILD" --output-on-failure -j"$(nproc)" "$@" | tee "$log"
# ctest lists every test that skipped or could not start under this heading.
if grep -q '^The following tests did not run:' "$log"; then
    echo "rings: tests did not run; in CI every test must run" >&2
    exit 1
fi
