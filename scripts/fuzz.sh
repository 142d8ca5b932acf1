#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 60 s).
# Any crash is saved under fuzz/crashes/ and fails the run; add it to the seed corpus.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds=${1:-60}

ensure_packages "${BUILD_PACKAGES[@]}" clang
build=$RINGS_ROOT/build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
    CXX=clang++ cmake -S "$RINGS_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DRINGS_BUILD_FUZZ=ON -DRINGS_BUILD_TESTS=OFF -DRINGS_BUILD_BENCH=OFF \
        -DRINGS_WERROR=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$RINGS_ROOT/fuzz/crashes"
# The bitmap corpus is our own art: the small pictures the build just drew.
mkdir -p "$work/art"
for picture in shot ring61 crash sball count; do
    cp "$build/run/bmp/$picture.bmp" "$work/art/"
done
# The sound corpus starts from our own clips too: the three smallest the build just made.
mkdir -p "$work/clips"
find "$build/run/sound" -name "*.wav" -printf "%s %p\n" | sort -n | head -n 3 | cut -d" " -f2- |
    xargs cp -t "$work/clips/"
for target in best_scores bmp script wav; do
    corpus="$work/$target"
    mkdir -p "$corpus"
    [ -d "$RINGS_ROOT/fuzz/corpus/$target" ] && cp "$RINGS_ROOT/fuzz/corpus/$target"/* "$corpus/"
    [ "$target" = bmp ] && cp "$work/art"/* "$corpus/"
    [ "$target" = wav ] && cp "$work/clips"/* "$corpus/"
    echo "fuzzing $target for ${seconds}s"
    ASAN_OPTIONS=detect_leaks=1:malloc_limit_mb=512 "$build/fuzz/fuzz_$target" \
        -max_total_time="$seconds" -rss_limit_mb=1024 -print_final_stats=0 \
        -artifact_prefix="$RINGS_ROOT/fuzz/crashes/$target-" "$corpus" 2>"$work/$target.log" || {
        tail -n 40 "$work/$target.log"
        exit 1
    }
    tail -n 1 "$work/$target.log"
done
