#!/usr/bin/env bash
# Each fuzzer for a bounded time.
set -euo pipefail
scripts/fuzz.sh 30
