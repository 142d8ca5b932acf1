#!/usr/bin/env bash
# The X server killed under a game in mid-play: the run must end through its normal exit, not
# Xlib's. One "rings:" line, exit code 3, the best scores saved, the sound log written and
# closed, and the recording whole: replayed headless, it traces exactly what the window ran.
#
# Usage: display_lost.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

require_binary "$1"
rings=$(realpath "$1")
run_dir=$(realpath "$2")
require_tools 77 "xvfb" Xvfb
# As in sdl_window.sh: leaks of our own code are checked by the headless tests, not through the
# window's libraries.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

begin_window_test lost

frames_traced() { [ -f "$tmp/window.jsonl" ] && wc -l <"$tmp/window.jsonl" || echo 0; }
in_stage() { [ "$(frames_traced)" -ge "$1" ]; }

# Into stage 0 with Fire held, for longer than the test waits.
printf 'seed 7\n- x2\nF\n- x3\nF\n-\nF x100000\n' >"$tmp/play.txt"
ln -s "$run_dir/bmp" "$tmp/bmp"
ln -s "$run_dir/sound" "$tmp/sound"

# Killed with SIGKILL, the server cannot say goodbye: the game learns of it from a broken
# connection. SIGTERM lets the server close its clients first. Both must end the same way.
for signal in KILL TERM; do
    rm -f "$tmp"/{window.jsonl,replay.jsonl,rec.txt,sounds.txt,pref.dat,stderr.txt,out.raw}
    if ! start_xvfb 800x600x24 "$tmp/xvfb.log"; then
        echo "FAIL: Xvfb did not start: $(cat "$tmp/xvfb.log")"
        exit 1
    fi
    (cd "$tmp" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw "$rings" --window \
        --scale 1 --input play.txt --record rec.txt --trace window.jsonl --sound-log sounds.txt \
        </dev/null >/dev/null 2>stderr.txt) &
    game_pid=$!
    # Past frame 100 the ship is well into the stage.
    if ! wait_until 20 in_stage 100; then
        fail "SIG$signal: the game never got into the stage ($(frames_traced) frames traced)"
        stop "$game_pid"
        stop "$xvfb_pid"
        continue
    fi
    kill -"$signal" "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    if ! wait_until 10 bash -c "! kill -0 $game_pid"; then
        fail "SIG$signal: the game still runs 10 s after its X server went away"
    fi
    stop "$game_pid"
    wait "$game_pid"
    rc=$?
    game_pid=""
    said=$(grep -v '^CRITICAL: ' "$tmp/stderr.txt")
    [ "$rc" -eq 3 ] || fail "SIG$signal: exit code $rc, expected 3 (stderr: $(head -c 300 "$tmp/stderr.txt"))"
    { [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] && [[ $said == rings:* ]]; } ||
        fail "SIG$signal: expected one rings: line, got: $said"

    [ "$(stat -c %s "$tmp/pref.dat" 2>/dev/null)" = 80 ] ||
        fail "SIG$signal: no whole pref.dat saved at the exit"
    head -n 1 "$tmp/sounds.txt" 2>/dev/null | grep -qx '0 music-menu' ||
        fail "SIG$signal: the sound log was not written ($(head -c 100 "$tmp/sounds.txt" 2>&1))"
    grep -q ' music-play$' "$tmp/sounds.txt" ||
        fail "SIG$signal: the sound log lacks the stage's music"
    [ "$(tail -c 1 "$tmp/window.jsonl" | od -An -c | tr -d ' ')" = '\n' ] ||
        fail "SIG$signal: the trace does not end with a whole line"

    # The recording replays to the very trace the window wrote, last frame included.
    (cd "$tmp" && "$rings" --headless --input rec.txt --trace replay.jsonl >/dev/null 2>&1)
    rc=$?
    [ "$rc" -eq 0 ] || fail "SIG$signal: the recording does not replay (exit code $rc)"
    cmp -s "$tmp/window.jsonl" "$tmp/replay.jsonl" ||
        fail "SIG$signal: the recording replays $(wc -l <"$tmp/replay.jsonl") frames, the window ran $(frames_traced)"
done

report_checks "display_lost: all checks passed"
