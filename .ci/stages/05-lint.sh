#!/usr/bin/env bash
# Style before anything is built: clang-format with no diff, clang-tidy with no finding.
set -euo pipefail
scripts/lint.sh
