#!/usr/bin/env bash
# Renders the README's pictures with headless runs of the game: the title, the stage grid, a
# busy moment of play and the result tally, saved as docs/title.png, docs/select.png,
# docs/play.png and docs/result.png.
#
# The runs replay the input scripts in scripts/screenshots/ in a scratch directory, so no
# pref.dat of yours is read or written. The stage clears run first; the best scores they leave
# in the scratch pref.dat show up on the grid.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" imagemagick
build_game >/dev/null

inputs=$RINGS_ROOT/scripts/screenshots
docs=$RINGS_ROOT/docs
rings=$RINGS_BUILD/run/rings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$RINGS_BUILD/run/bmp" "$work/bmp"
mkdir -p "$docs"

# Number of frames an input script runs: one per frame record, xCOUNT repeating it.
frame_count() {
    awk '{ sub(/#.*/, "") }
         NF == 0 || $1 == "seed" || $1 == "esc" || $1 == "close" { next }
         { n += (NF > 1 && $2 ~ /^x[0-9]+$/) ? substr($2, 2) : 1 }
         END { print n + 0 }' "$1"
}

# run INPUT [SNAPSHOT_FRAME]: plays the input headless in the scratch directory with a trace.
run() {
    local input=$1
    local snapshot=()
    [ $# -gt 1 ] && snapshot=(--snapshot "$2:$work/shot.bmp")
    rm -f "$work/shot.bmp"
    (cd "$work" && "$rings" --headless --input "$input" --trace "$work/trace.jsonl" "${snapshot[@]}")
}

# scene_at FRAME: the scene whose frame that was, from the last run's trace.
scene_at() {
    sed -n "$(($1 + 1))p" "$work/trace.jsonl" | sed -n 's/.*"scene":"\([a-z]*\)".*/\1/p'
}

# shoot NAME SCENE INPUT [FRAME]: saves the frame (default: the input's last) as docs/NAME.png,
# after checking that the expected scene was on screen, since a change in the game's rules can
# make a recorded run go elsewhere.
shoot() {
    local name=$1 scene=$2 input=$3
    local frame=${4:-$(($(frame_count "$input") - 1))}
    run "$input" "$frame"
    local seen
    seen=$(scene_at "$frame")
    if [ "$seen" != "$scene" ] || [ ! -f "$work/shot.bmp" ]; then
        echo "screenshots: $(basename "$input") shows '${seen:-nothing}' at frame $frame," \
            "not the $scene scene; record it anew with rings --record" >&2
        exit 1
    fi
    convert "$work/shot.bmp" -strip "$docs/$name.png"
    echo "docs/$name.png"
}

for stage in 1 2 3; do
    run "$inputs/clear-stage-$stage.txt"
done
shoot result result "$inputs/clear-stage-4.txt"
shoot title title "$inputs/title.txt"
shoot select select "$inputs/select.txt"
shoot play game "$inputs/play-stage-18.txt" 745
