#!/usr/bin/env bash
# Start-up to the first presented frame, and peak resident memory, under a private Xvfb with
# openbox: in a window at x1 and x2 and full screen, each beside a headless start of the same
# binary as the baseline. Every round starts each of the four once, in turn, so that a busy
# moment of the machine falls on all of them alike.
#
# Each run is timed from just before exec to the moment the game reports its first frame shown
# (RINGS_REPORT_FIRST_FRAME=1 prints it on the wall clock, and with a window also the moments
# just before and after SDL_Init); /usr/bin/time -v gives the peak resident set. Every run plays
# five title frames from a script and closes. SDL_RENDER_DRIVER is passed through.
#
# Usage: bench/startup.sh [RINGS_BINARY [ROUNDS [SCREEN [OTHER_BINARY]]]]
#        (default build/run/rings, 10 rounds, screen 1920x1080)
# With OTHER_BINARY (e.g. an older build, bmp/ beside it) each round also starts it in a window
# at x1 and full screen, and those lines give its figures as a ratio to this one's.
# Exit code 1 when a window's or full screen's median start-up exceeds 150 ms or any run's peak
# RSS exceeds 40 MB; 2 when it cannot measure.
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/lib/x_session.sh"
rings=$(realpath "${1:-$here/../build/run/rings}")
rounds=${2:-10}
screen=${3:-1920x1080}
run_dir=$(dirname "$rings")
limit_ms=150
limit_kb=$((40 * 1024))
for tool in Xvfb openbox xprop /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "startup.sh: needs $tool (packages xvfb, openbox, x11-utils and time)"
        exit 2
    }
done
{ [ -x "$rings" ] && [ -d "$run_dir/bmp" ]; } || {
    echo "startup.sh: no rings binary with bmp/ beside it at $rings"
    exit 2
}

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
ln -s "$run_dir/bmp" "$work/bmp"
printf 'seed 0\n- x5\n' >"$work/tiny.txt" # five title frames, then the window closes

start_xvfb "${screen}x24" "$work/xvfb.log" || {
    echo "startup.sh: Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
    exit 2
}
# A window mapped while openbox is still starting may be left without the focus, and then no
# frame runs: the window manager is running before the first start.
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 10 wm_ready || {
    echo "startup.sh: openbox did not start: $(tail -n 3 "$work/openbox.log")"
    exit 2
}

modes=(headless "window x1" "window x2" "full screen")
mode_args=("--headless" "--window --scale 1" "--window --scale 2" "")
binaries=("$rings" "$rings" "$rings" "$rings")
other=${4:+$(realpath "$4")}
if [ -n "$other" ]; then
    modes+=("other x1" "other full")
    mode_args+=("--window --scale 1" "")
    binaries+=("$other" "$other")
fi

# at LINE_PREFIX FILE: the reported moment in nanoseconds, or nothing.
at() { sed -n "s/^rings: $1 at \([0-9]*\)\.\([0-9]*\)$/\1\2/p" "$2"; }

cd "$work" || exit 2
if [ -n "${SDL_RENDER_DRIVER:-}" ]; then
    echo "renderer: SDL_RENDER_DRIVER=$SDL_RENDER_DRIVER"
else
    echo "renderer: as the game chooses (SDL_RENDER_DRIVER unset)"
fi
echo "screen $screen under openbox, $rounds rounds"
# The host's steal time over the rounds (/proc/stat: the eighth count of the "cpu" line), which
# says how quiet the machine was.
steal_ticks() { awk '/^cpu /{ print $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }
read -r steal0 total0 < <(steal_ticks)
worst_kb=0
for round in $(seq "$rounds"); do
    for m in "${!modes[@]}"; do
        rm -f pref.dat
        start=$(date +%s%N)
        # shellcheck disable=SC2086
        RINGS_REPORT_FIRST_FRAME=1 /usr/bin/time -v "${binaries[$m]}" ${mode_args[$m]} --input tiny.txt \
            </dev/null >/dev/null 2>err.txt
        rc=$?
        shown=$(at "first frame presented" err.txt)
        kb=$(sed -n 's/.*Maximum resident set size (kbytes): \([0-9]*\)/\1/p' err.txt)
        if [ "$rc" -ne 0 ] || [ -z "$shown" ] || [ -z "$kb" ]; then
            echo "startup.sh: ${modes[$m]} run $round failed (exit $rc):" \
                "$(grep -v -e '^	' -e '^rings: .* at ' err.txt | head -5)"
            exit 2
        fi
        before=$(at "video starting" err.txt)
        after=$(at "video started" err.txt)
        # total, exec to SDL_Init, SDL_Init, after SDL_Init to the first frame (microseconds)
        if [ -n "$before" ] && [ -n "$after" ]; then
            echo "$(((shown - start) / 1000)) $(((before - start) / 1000))" \
                "$(((after - before) / 1000)) $(((shown - after) / 1000))" >>"times-$m"
        else
            echo "$(((shown - start) / 1000)) 0 0 0" >>"times-$m"
        fi
        [ "$kb" -gt "$worst_kb" ] && worst_kb=$kb
    done
done

# median FILE COLUMN: in milliseconds with one decimal.
median() {
    sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'
}
worst() { sort -n -k1 "$1" | tail -n 1 | awk '{ printf "%.1f", $1 / 1000 }'; }

base=$(median times-0 1)
over=0
printf '%-12s %9s %9s %8s   %s\n' mode "median ms" "worst ms" "ratio" \
    "(to headless; other: to this one) median: exec to SDL_Init + SDL_Init + on"
for m in "${!modes[@]}"; do
    med=$(median "times-$m" 1)
    against=$base
    # The other binary beside this one's run of the same mode.
    [ "$m" -lt 4 ] || against=$(median "times-$((m == 4 ? 1 : 3))" 1)
    ratio=$(awk -v a="$med" -v b="$against" 'BEGIN { printf "%.2f", a / b }')
    phases=""
    [ "$m" -eq 0 ] || phases="$(median "times-$m" 2) + $(median "times-$m" 3) + $(median "times-$m" 4)"
    printf '%-12s %9s %9s %8s   %s\n' "${modes[$m]}" "$med" "$(worst "times-$m")" "$ratio" "$phases"
    if [ "$m" -ne 0 ] && [ "$m" -lt 4 ] && awk -v a="$med" -v l="$limit_ms" 'BEGIN { exit !(a > l) }'; then
        over=1
    fi
done
read -r steal1 total1 < <(steal_ticks)
awk -v s=$((steal1 - steal0)) -v t=$((total1 - total0)) \
    'BEGIN { printf "host steal time over the run: %.1f %%\n", t > 0 ? 100 * s / t : -1 }'
printf 'peak resident memory: %.1f MB at most (limit %d MB)\n' \
    "$(awk -v k="$worst_kb" 'BEGIN { print k / 1024 }')" $((limit_kb / 1024))
if [ "$over" -ne 0 ] || [ "$worst_kb" -gt "$limit_kb" ]; then
    echo "over the limit (start-up ${limit_ms} ms median in every mode with a window)"
    exit 1
fi
