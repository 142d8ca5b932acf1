#!/usr/bin/env bash
# Builds the browser version into build/web/ (index.html, page.js, rings.js, rings.wasm.gz,
# rings.data.gz with the bitmaps, the sound worker, the web app manifest with its icons and the
# service worker that keeps the page offline): installs what is missing, draws the bitmaps and
# icons with the native tools, compiles the game with Emscripten. Needs no npm package; the
# browser checks do, and web.sh installs them when the npm registry answers. Serve the folder
# with any static server, e.g.
#   python3 -m http.server -b 127.0.0.1 -d build/web 8000
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WEB_OUT=$RINGS_ROOT/build/web
WEB_OBJ=$RINGS_ROOT/build/web-obj

ensure_packages g++ make cmake pkg-config libsdl2-dev emscripten chromium
# Node may come from elsewhere with its own npm; Debian's npm only when there is none. The page
# is built without either: only the browser checks need the npm packages, and they skip (saying
# so) when those are missing.
command -v node >/dev/null || ensure_packages nodejs
command -v npm >/dev/null || (ensure_packages npm) || true
if [ ! -f "$RINGS_ROOT/node_modules/playwright-core/package.json" ] &&
    ! (cd "$RINGS_ROOT" && npm ci --no-audit --no-fund >/dev/null 2>&1); then
    echo "rings: npm ci could not install playwright-core (no npm or no registry):" \
        "the page is built, its browser checks will skip" >&2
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
cmake --build "$WEB_ART" --target rings_art rings_icon -j"$(nproc)" >/dev/null

# Debian's Emscripten runs its JavaScript tools with Node and needs its packaged modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S "$RINGS_ROOT/web" -B "$WEB_OBJ" -DCMAKE_BUILD_TYPE=Release \
    -DRINGS_BMP_DIR="$WEB_ART/run/bmp" >/dev/null
cmake --build "$WEB_OBJ" -j"$(nproc)"

# Made afresh, so that the service worker keeps only this build's files.
rm -rf "$WEB_OUT"
mkdir -p "$WEB_OUT"
cp "$WEB_OBJ"/rings.js "$WEB_OBJ"/rings-sound.js "$WEB_OBJ"/rings-sound.wasm "$WEB_OUT"/
# The game's code and bitmaps go gzipped (web/load.js unpacks them), so that a static server
# that compresses nothing still sends little; -n keeps the bytes the same from build to build.
rm -f "$WEB_OUT"/rings.wasm "$WEB_OUT"/rings.data
for packed in rings.wasm rings.data; do
    gzip -9 -n -c "$WEB_OBJ/$packed" >"$WEB_OUT/$packed.gz"
done
cp "$RINGS_ROOT"/web/index.html "$RINGS_ROOT"/web/*.css "$RINGS_ROOT"/web/*.js \
    "$RINGS_ROOT"/web/manifest.webmanifest "$WEB_ART"/icon/page/*.png "$WEB_OUT"/
"$RINGS_ROOT"/web/make_service_worker.sh "$WEB_OUT"
# A native build configured before the page existed registers the browser checks now.
if [ -f "$RINGS_BUILD/CMakeCache.txt" ]; then
    cmake "$RINGS_BUILD" >/dev/null
fi
echo "The page is in $WEB_OUT"
