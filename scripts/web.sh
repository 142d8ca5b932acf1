#!/usr/bin/env bash
# Builds the browser version into build/web/ (index.html, page.js, rings.js, rings.wasm and
# rings.data with the bitmaps): installs what is missing, draws the bitmaps with the native art
# generator, compiles the game with Emscripten. Serve the folder with any static server, e.g.
#   python3 -m http.server -b 127.0.0.1 -d build/web 8000
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WEB_OUT=$RINGS_ROOT/build/web
WEB_OBJ=$RINGS_ROOT/build/web-obj
WEB_ART=$RINGS_ROOT/build/web-art

ensure_packages g++ make cmake pkg-config libsdl2-dev emscripten chromium
# Node may come from elsewhere with its own npm; Debian's npm only when there is none.
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || ensure_packages npm
if [ ! -f "$RINGS_ROOT/node_modules/playwright-core/package.json" ]; then
    (cd "$RINGS_ROOT" && npm ci --no-audit --no-fund >/dev/null)
fi

# The bitmaps come from the same generator, built the same way, as the desktop game's.
if [ ! -f "$WEB_ART/CMakeCache.txt" ]; then
    cmake -S "$RINGS_ROOT" -B "$WEB_ART" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DRINGS_BUILD_TESTS=OFF -DRINGS_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$WEB_ART" --target rings_art -j"$(nproc)" >/dev/null

# Debian's Emscripten runs its JavaScript tools with Node and needs its packaged modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f "$WEB_OBJ/CMakeCache.txt" ]; then
    emcmake cmake -S "$RINGS_ROOT/web" -B "$WEB_OBJ" -DCMAKE_BUILD_TYPE=Release \
        -DRINGS_BMP_DIR="$WEB_ART/run/bmp" >/dev/null
fi
cmake --build "$WEB_OBJ" -j"$(nproc)"

mkdir -p "$WEB_OUT"
cp "$WEB_OBJ"/rings.js "$WEB_OBJ"/rings.wasm "$WEB_OBJ"/rings.data "$WEB_OUT"/
cp "$RINGS_ROOT"/web/index.html "$RINGS_ROOT"/web/page.js "$WEB_OUT"/
echo "The page is in $WEB_OUT"
