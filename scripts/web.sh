#!/usr/bin/env bash
# Builds the browser version into build/web/ (index.html, page.js, rings.js, rings.wasm.gz,
# rings.data.gz with the bitmaps, and the sound worker): installs what is missing, draws the
# bitmaps with the native art generator, compiles the game with Emscripten. Serve the folder with any static server, e.g.
#   python3 -m http.server -b 127.0.0.1 -d build/web 8000
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WEB_OUT=$RINGS_ROOT/build/web
WEB_OBJ=$RINGS_ROOT/build/web-obj

ensure_packages g++ make cmake pkg-config libsdl2-dev emscripten chromium
# Node may come from elsewhere with its own npm; Debian's npm only when there is none.
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || ensure_packages npm
if [ ! -f "$RINGS_ROOT/node_modules/playwright-core/package.json" ]; then
    (cd "$RINGS_ROOT" && npm ci --no-audit --no-fund >/dev/null)
fi

# The bitmaps are the desktop game's: drawn by the native build when there is one, otherwise by
# a build of the art generator alone.
if [ -f "$RINGS_BUILD/CMakeCache.txt" ]; then
    WEB_ART=$RINGS_BUILD
else
    WEB_ART=$RINGS_ROOT/build/web-art
    [ -f "$WEB_ART/CMakeCache.txt" ] ||
        cmake -S "$RINGS_ROOT" -B "$WEB_ART" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DRINGS_BUILD_TESTS=OFF -DRINGS_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$WEB_ART" --target rings_art -j"$(nproc)" >/dev/null

# Debian's Emscripten runs its JavaScript tools with Node and needs its packaged modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$RINGS_ROOT/web" -B "$WEB_OBJ" -DCMAKE_BUILD_TYPE=Release \
    -DRINGS_BMP_DIR="$WEB_ART/run/bmp" >/dev/null
cmake --build "$WEB_OBJ" -j"$(nproc)"

mkdir -p "$WEB_OUT"
cp "$WEB_OBJ"/rings.js "$WEB_OBJ"/rings-sound.js "$WEB_OBJ"/rings-sound.wasm "$WEB_OUT"/
# The game's code and bitmaps go gzipped (web/load.js unpacks them), so that a static server
# that compresses nothing still sends little; -n keeps the bytes the same from build to build.
rm -f "$WEB_OUT"/rings.wasm "$WEB_OUT"/rings.data
for packed in rings.wasm rings.data; do
    gzip -9 -n -c "$WEB_OBJ/$packed" >"$WEB_OUT/$packed.gz"
done
cp "$RINGS_ROOT"/web/index.html "$RINGS_ROOT"/web/*.css "$RINGS_ROOT"/web/*.js \
    "$WEB_OUT"/
# A native build configured before the page existed registers the browser checks now.
if [ -f "$RINGS_BUILD/CMakeCache.txt" ]; then
    cmake "$RINGS_BUILD" >/dev/null
fi
echo "The page is in $WEB_OUT"
