#!/usr/bin/env bash
# The sound a player hears, through SDL's disk audio driver: the recorded clear of the first stage
# and a tour of the title, the grid and four stages played in a real window under Xvfb. The
# output carries the music, stands out where the sound log has effects, is never clipped and
# never drops out; the sound reaches the device within two frames; with
# --mute it is all silence; with no audio device the game says so in one line and plays on; and
# every run's trace is the trace of the same script run headless, its sound log that run's log.
# A pause of the stage (P) is heard as silence, faded into and out of.
#
# Usage: sound_disk.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

rings=$(realpath "$1")
run_dir=$(realpath "$2")
input=$(realpath "$3/scripts/screenshots/clear-stage-1.txt")
tour=$(realpath "$(dirname "$0")/lib/stage_tour.txt")
checker=$(dirname "$rings")/../tests/audio_check
meter=$(dirname "$rings")/../tests/loudness_check
if [ ! -x "$rings" ] || [ ! -x "$checker" ]; then
    echo "FAIL: no rings binary at $1 or no audio_check beside the tests"
    exit 1
fi
if [ ! -x "$meter" ]; then
    echo "SKIP: no loudness_check beside the tests (libebur128-dev is not installed)"
    exit 77
fi
if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed; no real window can be tested"
    exit 77
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A fresh working directory holding the bitmaps and the sounds, as an installed game has them.
new_workdir() {
    mkdir -p "$tmp/$1"
    ln -s "$run_dir/bmp" "$tmp/$1/bmp"
    ln -s "$run_dir/sound" "$tmp/$1/sound"
}

# window_run NAME SCRIPT VAR=VALUE... -- ARGS...: the script in a window on a private Xvfb of its
# own, so that runs side by side never take each other's focus; in the background, leaving rc,
# stdout and stderr.
window_run() {
    local name=$1 work="$tmp/$1" script=$2
    shift 2
    local settings=()
    while [ "$1" != "--" ]; do
        settings+=("$1")
        shift
    done
    shift
    new_workdir "$name"
    (
        xvfb_pid=""
        trap 'stop "$xvfb_pid"' EXIT
        if ! start_xvfb 800x600x24 "$work/xvfb.log"; then
            echo 1 >"$work/rc"
            exit
        fi
        cd "$work" && env "${settings[@]}" timeout 120 "$rings" --window --scale 1 \
            --input "$script" --trace trace.jsonl "$@" >stdout 2>stderr
        echo $? >rc
    ) &
}

# The run that is listened to goes alone, so that nothing else keeps it from its pace.
window_run played "$input" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw \
    RINGS_REPORT_AUDIO_LATENCY=1 \
    -- --sound-log sound.log
wait
window_run muted "$input" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw -- --mute
window_run tour "$tour" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw -- --sound-log sound.log
window_run deviceless "$input" SDL_AUDIODRIVER=no-such-driver --
# A pause: P a second and a half into the stage, P again a second and a half later.
new_workdir paused
printf 'seed 0\n- x2\nF\n-\nF\n- x150\n' >"$tmp/paused/script.txt"
(
    xvfb_pid=""
    game_pid=""
    trap 'stop "$game_pid"; stop "$xvfb_pid"' EXIT
    cd "$tmp/paused" || exit
    start_xvfb 800x600x24 xvfb.log || exit
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw timeout 60 "$rings" --window --scale 1 \
        --input script.txt --trace trace.jsonl >stdout 2>stderr &
    game_pid=$!
    wait_until 15 xdotool search --onlyvisible --classname "DirectDraw Windows Class"
    for wait_s in 1.6 1.5; do
        sleep "$wait_s"
        xdotool keydown p
        sleep 0.1
        xdotool keyup p
    done
    wait "$game_pid"
    echo $? >rc
    game_pid=""
) &
new_workdir headless
(cd "$tmp/headless" && "$rings" --headless --input "$input" --trace trace.jsonl \
    --sound-log sound.log >stdout 2>stderr; echo $? >rc)
new_workdir headless-tour
(cd "$tmp/headless-tour" && "$rings" --headless --input "$tour" --trace trace.jsonl \
    --sound-log sound.log >/dev/null 2>&1)
new_workdir headless-paused
(cd "$tmp/headless-paused" && "$rings" --headless --input "$tmp/paused/script.txt" \
    --trace trace.jsonl >/dev/null 2>&1)
wait

for run in played muted deviceless paused headless tour; do
    [ "$(cat "$tmp/$run/rc" 2>/dev/null)" = 0 ] ||
        fail "$run: exit code $(cat "$tmp/$run/rc" 2>/dev/null) ($(head -c 300 "$tmp/$run/stderr"))"
done
frames=$(wc -l <"$tmp/headless/trace.jsonl")
[ "$frames" -gt 900 ] || fail "the headless run has only $frames frames"
grep -q '"scene":"result"' "$tmp/headless/trace.jsonl" || fail "the recorded run does not clear"

# Sound changes nothing of the game.
for run in played muted deviceless; do
    cmp -s "$tmp/headless/trace.jsonl" "$tmp/$run/trace.jsonl" ||
        fail "$run: the trace differs from the headless run's"
done
cmp -s "$tmp/headless/sound.log" "$tmp/played/sound.log" ||
    fail "the window's sound log differs from the headless run's"
cmp -s "$tmp/headless-tour/trace.jsonl" "$tmp/tour/trace.jsonl" ||
    fail "tour: the trace differs from the headless run's"
cmp -s "$tmp/headless-tour/sound.log" "$tmp/tour/sound.log" ||
    fail "tour: the window's sound log differs from the headless run's"
grep -q '^[0-9]* split-4$' "$tmp/headless/sound.log" || fail "no split in the sound log"

# What the player heard.
heard=$("$checker" play "$tmp/played/out.raw" "$frames" "$tmp/played/sound.log") ||
    fail "the played sound: $(echo "$heard" | grep FAIL)"
echo "played: $(echo "$heard" | tr '\n' ';')"
for run in played tour; do
    gaps=$("$checker" gaps "$tmp/$run/out.raw") || fail "$run: the sound drops out: $gaps"
    echo "$run: $(echo "$gaps" | tail -1)"
    loud=$("$meter" "$tmp/$run/out.raw" "$tmp/$run/trace.jsonl") || fail "$run: loudness: $loud"
    echo "$run: $(echo "$loud" | head -1)"
done
latency=$(sed -n 's/^rings: audio latency: .*max \([0-9.]*\) ms.*/\1/p' "$tmp/played/stderr")
echo "latency: $(grep '^rings: audio latency' "$tmp/played/stderr")"
{ [ -n "$latency" ] && awk -v l="$latency" 'BEGIN { exit !(l <= 60) }'; } ||
    fail "sound later than two frames (60 ms): '${latency:-no report}'"
if [ -e "$tmp/muted/out.raw" ]; then
    quiet=$("$checker" silent "$tmp/muted/out.raw") || fail "--mute: $quiet"
    echo "muted: $quiet"
fi

# Paused: silence for as long as the pause, faded into and out of; the run itself unchanged.
cmp -s "$tmp/headless-paused/trace.jsonl" "$tmp/paused/trace.jsonl" ||
    fail "paused: the trace differs from the headless run's"
pause=$("$checker" pause "$tmp/paused/out.raw" 1.0) || fail "paused: $pause"
echo "paused: $pause"

# No device: one line, and the game went on (its trace is checked above).
{ [ "$(wc -l <"$tmp/deviceless/stderr")" -eq 1 ] &&
    grep -q '^rings: no sound: ' "$tmp/deviceless/stderr"; } || fail "no device: stderr is $(head -c 300 "$tmp/deviceless/stderr")"

report_checks "sound_disk: all checks passed"
