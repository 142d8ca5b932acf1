#!/usr/bin/env bash
# Installs what is missing, builds, and plays. Options are passed to the game (see --help).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}"
build_game >/dev/null

# Run in place, from wherever the player is, so relative paths mean what they typed. The game
# finds its pictures beside the binary and keeps the best scores in
# ${XDG_DATA_HOME:-~/.local/share}/rings/pref.dat, the file earlier versions of this script kept.
exec "$RINGS_BUILD/run/rings" "$@"
