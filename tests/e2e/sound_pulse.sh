#!/usr/bin/env bash
# The sound a player hears through a real sound server: a private PulseAudio with a null sink,
# its monitors recorded while the game plays the tour of the title, the grid and four stages,
# and beside it the recorded clear of the first stage with its tally, each in a real window
# under an Xvfb of its own. Neither recording may drop out; each run's trace and sound log are the headless run's.
# Beside them a plain client plays a steady tone with the same 20 ms buffer into a sink of its
# own: when even that drops out the server cannot keep time on this machine at the moment
# (a machine far busier than its cores), which says nothing of the game, and the check cannot
# be made here (exit 77; CI has no such load, and fails on a skip).
#
# Usage: sound_pulse.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

rings=$(realpath "$1")
run_dir=$(realpath "$2")
checker=$(dirname "$rings")/../tests/audio_check
meter=$(dirname "$rings")/../tests/loudness_check
scripts=("$(realpath "$(dirname "$0")/lib/stage_tour.txt")"
    "$(realpath "$3/scripts/screenshots/clear-stage-1.txt")")
if [ ! -x "$rings" ] || [ ! -x "$checker" ]; then
    echo "FAIL: no rings binary at $1 or no audio_check beside the tests"
    exit 1
fi
if [ ! -x "$meter" ]; then
    echo "SKIP: no loudness_check beside the tests (libebur128-dev is not installed)"
    exit 77
fi
for tool in Xvfb pulseaudio parec pacat pactl; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed; no sound server can be tested"
        exit 77
    fi
done
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

tmp=$(mktemp -d)
server_pid=""
tone_pid=""
tone_recorder_pid=""
trap 'stop "$tone_pid"; stop "$tone_recorder_pid"; stop "$server_pid"; rm -rf "$tmp"' EXIT

# A server of our own: its sockets, cookie and state under the temporary directory, a null sink
# at the game's rate for each run and one for the tone, nothing else loaded; it ends by itself
# once idle should we not.
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" PULSE_RUNTIME_PATH="$tmp/run/pulse"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$tmp/run/native"
{
    echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$tmp/run/native"
    for sink in run0 run1 tone; do
        echo "load-module module-null-sink sink_name=$sink rate=48000 channels=2"
    done
} >"$tmp/server.pa"
pulseaudio -n -F "$tmp/server.pa" --daemonize=no --exit-idle-time=20 --use-pid-file=no \
    --disable-shm=yes --log-target=file:"$tmp/server.log" &
server_pid=$!
if ! wait_until 10 pactl info; then
    echo "FAIL: the private sound server never answered: $(tail -3 "$tmp/server.log")"
    exit 1
fi
"$checker" tone 40 >"$tmp/tone.raw"

# record SINK FILE: the sink's monitor into the file, in the background; sets recorded.
record() {
    parec -d "$1.monitor" --format=s16le --rate=48000 --channels=2 >"$2" 2>/dev/null &
    recorded=$!
}

# play INDEX SCRIPT: the script in a window of its own X server, its sound into sink runINDEX,
# recorded; the headless run of the same script beside it.
# It runs in a subshell of its own, so its recorder and server are not local: the trap that
# stops them runs when the subshell exits, after the function has returned.
play() {
    local work="$tmp/run$1"
    recorded=""
    xvfb_pid=""
    mkdir -p "$work/headless"
    ln -s "$run_dir/bmp" "$work/bmp"
    ln -s "$run_dir/sound" "$work/sound"
    ln -s "$run_dir/bmp" "$work/headless/bmp"
    (cd "$work/headless" && "$rings" --headless --input "$2" --trace trace.jsonl \
        --sound-log sound.log >/dev/null 2>&1)
    trap 'stop "$recorded"; stop "$xvfb_pid"' EXIT
    start_xvfb 800x600x24 "$work/xvfb.log" || exit
    record "run$1" "$work/out.raw"
    (cd "$work" && PULSE_SINK="run$1" SDL_AUDIODRIVER=pulseaudio RINGS_REPORT_AUDIO_LATENCY=1 \
        timeout 120 "$rings" --window --scale 1 --input "$2" --trace trace.jsonl \
        --sound-log sound.log >stdout 2>stderr)
    echo $? >"$work/rc"
    sleep 0.3 # the last of the fade reaches the monitor
}

record tone "$tmp/tone-heard.raw"
tone_recorder_pid=$recorded
pacat -d tone --format=s16le --rate=48000 --channels=2 --latency-msec=20 "$tmp/tone.raw" \
    2>/dev/null &
tone_pid=$!
players=()
for i in 0 1; do
    (play "$i" "${scripts[$i]}") &
    players+=($!)
done
wait "${players[@]}"
stop "$tone_pid"
stop "$tone_recorder_pid"
tone_pid=""
tone_recorder_pid=""
tone=$("$checker" gaps "$tmp/tone-heard.raw")
echo "the plain client's tone: $(echo "$tone" | tail -1)"

for i in 0 1; do
    name=$(basename "${scripts[$i]}" .txt)
    work="$tmp/run$i"
    rc=$(cat "$work/rc" 2>/dev/null)
    [ "$rc" = 0 ] || fail "$name: exit code $rc ($(head -c 300 "$work/stderr" 2>/dev/null))"
    cmp -s "$work/headless/trace.jsonl" "$work/trace.jsonl" ||
        fail "$name: the trace differs from the headless run's"
    cmp -s "$work/headless/sound.log" "$work/sound.log" ||
        fail "$name: the sound log differs from the headless run's"
    grep -q '^rings: no sound' "$work/stderr" && fail "$name: $(cat "$work/stderr")"
    echo "$name: $(grep '^rings: audio latency' "$work/stderr")"
    broken=""
    if ! gaps=$("$checker" gaps "$work/out.raw"); then
        if [ "$(echo "$tone" | sed -n 's/.*dropouts \([0-9]*\).*/\1/p')" != 0 ]; then
            echo "SKIP: the server dropped out a plain client's tone too"
            unfit=1
            broken=1
        else
            fail "$name: the sound drops out: $gaps"
        fi
    fi
    echo "$name: $(echo "$gaps" | tail -1)"
    # A recording the server broke up no longer keeps time with the trace, so play would be
    # measured as menus; it is judged only when it is whole.
    [ -n "$broken" ] && continue
    loud=$("$meter" "$work/out.raw" "$work/trace.jsonl") || fail "$name: loudness: $loud"
    echo "$name: $(echo "$loud" | head -1)"
done

if [ "$failures" -eq 0 ] && [ -n "${unfit:-}" ]; then
    exit 77
fi
report_checks "sound_pulse: all checks passed"
