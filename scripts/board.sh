#!/usr/bin/env bash
# Installs what is missing, builds, and runs a local score board: SQLite in board.sqlite in the
# directory you are in, on http://127.0.0.1:8080/board, serving the browser build at / when
# scripts/web.sh has made it. Options are passed to rings-board serve (see --help).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}"
build_game >/dev/null
web=()
[ -f "$RINGS_ROOT/build/web/index.html" ] && web=(--web "$RINGS_ROOT/build/web")
exec "$RINGS_BUILD/run/rings-board" serve --db "${RINGS_BOARD_DB:-board.sqlite}" "${web[@]}" "$@"
