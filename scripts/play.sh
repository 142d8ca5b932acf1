#!/usr/bin/env bash
# Installs what is missing, builds, and plays. Options are passed to the game (see --help).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}"
build_game >/dev/null

# The game runs in a directory of the player's own, so best scores outlive the build tree.
data=${XDG_DATA_HOME:-$HOME/.local/share}/rings
mkdir -p "$data/bmp"
cp -f "$RINGS_BUILD"/run/bmp/*.bmp "$data/bmp/"
cd "$data"
exec "$RINGS_BUILD/run/rings" "$@"
