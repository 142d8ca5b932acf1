#!/usr/bin/env bash
# The browser build and its checks in headless Chromium: replays against the native headless
# runs, and the live page played with real key events. Needs the native build of 10-test.
set -euo pipefail
npm ci --no-audit --no-fund
scripts/web.sh
ctest --test-dir build -R '^web\.' --output-on-failure --no-tests=error
