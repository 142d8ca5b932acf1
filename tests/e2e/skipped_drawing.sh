#!/usr/bin/env bash
# A headless run with no --snapshot skips the drawing. Nothing the game keeps may depend on it:
# every screenshot script and a long random one give the same trace, recording and pref.dat as
# the same run made to draw (a snapshot asked for), byte for byte.
#
# Usage: skipped_drawing.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
rings=$(realpath "$1")
run_dir=$(realpath "$2")
source_dir=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Random buttons for 20 000 frames, seeded so the run is the same every time.
awk 'BEGIN { srand(11); print "seed 5"; split("- F UF DF LF RF U D", w, " ");
    for (i = 0; i < 2000; i++) print w[int(rand() * 8) + 1] " x10" }' >"$work/random.txt"

failed=0
for script in "$source_dir"/scripts/screenshots/*.txt "$work/random.txt"; do
    name=$(basename "$script" .txt)
    for way in skipped drawn; do
        dir="$work/$name-$way"
        mkdir -p "$dir"
        ln -s "$run_dir/bmp" "$dir/bmp"
        snapshot=()
        [ "$way" = drawn ] && snapshot=(--snapshot "0:$work/$name.bmp")
        (cd "$dir" && "$rings" --headless --input "$script" --trace trace --record record \
            "${snapshot[@]}")
    done
    for file in trace record pref.dat; do
        if ! cmp -s "$work/$name-skipped/$file" "$work/$name-drawn/$file"; then
            echo "FAIL: $name: $file differs when the drawing is skipped"
            failed=1
        fi
    done
done
[ "$failed" -eq 0 ] && echo "traces, recordings and pref.dat the same with and without drawing"
exit "$failed"
