#!/usr/bin/env bash
# Start-up to the first presented frame, and peak resident memory, of `rings --window` under
# Xvfb. Each run is timed from just before exec to the moment the game reports its first frame
# shown (RINGS_REPORT_FIRST_FRAME=1 prints it on the wall clock); /usr/bin/time -v gives the
# peak resident set. The first run starts cold (libraries, bitmaps not yet in the page cache
# unless something read them before); the median is over all runs. SDL_RENDER_DRIVER is passed
# through, so the renderer SDL would pick and a forced one (e.g. software) can be compared.
#
# Usage: bench/startup.sh [RINGS_BINARY [RUNS]]   (default build/run/rings, 10 runs)
# Exit code 1 when the median start-up exceeds 150 ms or any run's peak RSS exceeds 40 MB.
set -u

here=$(cd "$(dirname "$0")" && pwd)
rings=$(realpath "${1:-$here/../build/run/rings}")
runs=${2:-10}
run_dir=$(dirname "$rings")
limit_ms=150
limit_kb=$((40 * 1024))
for tool in Xvfb /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "startup.sh: needs $tool (packages xvfb and time)"
        exit 2
    }
done
[ -x "$rings" ] && [ -d "$run_dir/bmp" ] || {
    echo "startup.sh: no rings binary with bmp/ beside it at $rings"
    exit 2
}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
ln -s "$run_dir/bmp" "$work/bmp"
printf 'seed 0\n- x5\n' >"$work/tiny.txt" # five title frames, then the window closes

# Xvfb picks a free display and writes its number to the descriptor it is given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || {
    echo "startup.sh: Xvfb did not start: $(cat "$work/xvfb.log")"
    exit 2
}
export DISPLAY=":$(head -1 "$work/display")"
unset SDL_VIDEODRIVER

cd "$work" || exit 2
startups=()
worst_kb=0
if [ -n "${SDL_RENDER_DRIVER:-}" ]; then
    echo "renderer: SDL_RENDER_DRIVER=$SDL_RENDER_DRIVER"
else
    echo "renderer: as the game chooses (SDL_RENDER_DRIVER unset)"
fi
echo "run  start-up ms  peak RSS MB"
for run in $(seq "$runs"); do
    rm -f pref.dat
    start=$(date +%s%N)
    RINGS_REPORT_FIRST_FRAME=1 /usr/bin/time -v "$rings" --window --scale 1 --input tiny.txt \
        </dev/null >/dev/null 2>err.txt
    rc=$?
    shown=$(sed -n 's/^rings: first frame presented at \([0-9]*\)\.\([0-9]*\)$/\1\2/p' err.txt)
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\)/\1/p' err.txt)
    if [ "$rc" -ne 0 ] || [ -z "$shown" ] || [ -z "$kb" ]; then
        echo "startup.sh: run $run failed (exit $rc): $(grep -v -e '^	' err.txt | head -5)"
        exit 2
    fi
    us=$(((shown - start) / 1000))
    startups+=("$us")
    [ "$kb" -gt "$worst_kb" ] && worst_kb=$kb
    printf '%3d  %11s  %11s\n' "$run" "$(awk -v u="$us" 'BEGIN { printf "%.1f", u / 1000 }')" \
        "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')"
done

median_us=$(printf '%s\n' "${startups[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
max_us=$(printf '%s\n' "${startups[@]}" | sort -n | tail -1)
printf 'start-up to first frame: median %.1f ms, worst %.1f ms (limit %d ms)\n' \
    "$(awk -v u="$median_us" 'BEGIN { print u / 1000 }')" "$(awk -v u="$max_us" 'BEGIN { print u / 1000 }')" "$limit_ms"
printf 'peak resident memory: %.1f MB at most (limit %d MB)\n' \
    "$(awk -v k="$worst_kb" 'BEGIN { print k / 1024 }')" $((limit_kb / 1024))
if [ "$median_us" -gt $((limit_ms * 1000)) ] || [ "$worst_kb" -gt "$limit_kb" ]; then
    echo "over the limit"
    exit 1
fi
