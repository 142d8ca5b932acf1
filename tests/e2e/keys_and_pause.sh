#!/usr/bin/env bash
# The keys beyond Z and the pause, as a player meets them: a window under a private Xvfb with
# openbox, driven by xdotool key events.
#
#  1. Space leaves the title; P on the grid pauses nothing (the cursor still moves); X starts
#     stage 1; P pauses play for two seconds: the picture is still and carries the card, and not
#     one frame runs (the recorded frames add up to the time played less the pause); P resumes.
#     P again, and Escape returns to the grid with the pause over. The recording replayed
#     headless traces byte for byte alike.
#  2. With NumLock on the keypad still moves; after `setxkbmap de` (Z and Y change places) the
#     key labelled Z leaves the title and the key in Z's place starts a stage; Ctrl fires.
#
# Screenshots, recordings and traces go to $RINGS_E2E_ARTIFACTS, or to a temporary directory
# that is kept only when a check fails.
#
# Usage: keys_and_pause.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

require_binary "$1"
rings=$(realpath "$1")
bmp_dir="$(realpath "$2")/bmp"
require_tools 77 "xvfb, xdotool, openbox, x11-xkb-utils, x11-xserver-utils" \
    Xvfb xdotool openbox setxkbmap xset
require_tools 1 "x11-apps, imagemagick, x11-utils, coreutils" xwd convert xprop timeout

begin_window_test keys

# Frames sample the keys every 30 ms: a press is held for about three frames.
press() {
    xdotool keydown "$1"
    sleep 0.1
    xdotool keyup "$1"
    sleep 0.15
}

start_x_session 1280x1024x24

work="$tmp/play"
mkdir -p "$work"
ln -s "$bmp_dir" "$work/bmp"
# The recording reaches the disk every 32 frames: a line after the seed means frames run.
frames_running() { [ "$(wc -l <"$work/rec.txt")" -ge 2 ]; }
window=""
start_game() {
    rm -f "$work/rec.txt" "$work/pref.dat"
    (cd "$work" && exec "$rings" --window --scale 1 --record rec.txt --trace "$1" 2>stderr.txt) &
    game_pid=$!
    if ! wait_until 15 frames_running; then
        fail "$run: no frames ran within 15 s (stderr: $(head -c 300 "$work/stderr.txt"))"
        stop "$game_pid"
        game_pid=""
        return 1
    fi
    window=$(xdotool search --onlyvisible --pid "$game_pid" | head -n 1)
    return 0
}
finish() {
    wait_until 10 bash -c "! kill -0 $game_pid" || fail "$run: still running 10 s after Escape"
    stop "$game_pid"
    wait "$game_pid"
    local rc=$?
    game_pid=""
    [ "$rc" -eq 0 ] || fail "$run: exit code $rc (stderr: $(head -c 300 "$work/stderr.txt"))"
}
# shot NAME: the window's 640 x 480 picture.
shot() { xwd -id "$window" -silent | convert xwd:- -crop 640x480+0+0 +repage "$shots/$1.png"; }
# differing A B [GEOMETRY]: pixels that differ (within the area, if given).
differing() {
    local crop=()
    [ -z "${3:-}" ] || crop=(-crop "$3" +repage)
    convert "$shots/$1.png" "${crop[@]}" "$shots/$2.png" "${crop[@]}" -compose difference \
        -composite -separate -evaluate-sequence max -threshold 3.3% \
        -format '%[fx:round(mean*w*h)]' info:
}
# The card's white rim along its top edge: 360 pixels at y 174 from x 140.
card_rim() {
    convert "$shots/$1.png" -crop 360x1+140+174 +repage -threshold 90% \
        -format '%[fx:round(mean*w)]' info:
}
scene_runs() { sed 's/.*"scene":"\([a-z]*\)".*/\1/' "$1" | uniq | tr '\n' ' '; }
field() { grep "\"scene\":\"$2\"" "$1" | sed "s/.*\"$3\":\([0-9-]*\).*/\1/"; }
replay_matches() {
    local dir="$tmp/replay-$1"
    mkdir -p "$dir"
    ln -s "$bmp_dir" "$dir/bmp"
    cp "$work/rec.txt" "$dir/rec.txt"
    (cd "$dir" && timeout 60 "$rings" --headless --input rec.txt --trace replay.jsonl >out.txt 2>&1) &&
        cmp -s "$work/$1.jsonl" "$dir/replay.jsonl"
}
keep() { cp "$work/rec.txt" "$shots/$1-rec.txt" && cp "$work/$1.jsonl" "$shots/$1.jsonl"; }

# === Run 1: Space and X, P on the grid and in play, Escape while paused.
run="run 1"
setxkbmap us
if start_game pause.jsonl; then
    press space
    sleep 0.5
    press p # on the grid: nothing to pause
    press Right
    press Left
    t_start=$(now_ms)
    press x
    sleep 3 # Ready, then play
    shot playing
    t_pause=$(now_ms)
    press p
    sleep 0.3
    shot paused-early
    sleep 1.5
    shot paused-late
    t_resume=$(now_ms)
    press p
    sleep 0.7
    shot resumed
    t_second=$(now_ms)
    press p
    sleep 0.3
    shot paused-again
    press Escape
    sleep 0.7
    shot grid-after
    press Right
    sleep 0.3
    press Escape
    finish

    [ "$(card_rim paused-early)" -ge 350 ] || fail "run 1: no card shown while paused (paused-early.png)"
    [ "$(card_rim paused-again)" -ge 350 ] || fail "run 1: no card on the second pause (paused-again.png)"
    [ "$(card_rim playing)" -lt 350 ] || fail "run 1: a card over play before the pause (playing.png)"
    [ "$(card_rim resumed)" -lt 350 ] || fail "run 1: the card stayed after P resumed (resumed.png)"
    [ "$(card_rim grid-after)" -lt 350 ] || fail "run 1: the card stayed on the grid (grid-after.png)"
    still=$(differing paused-early paused-late)
    [ "$still" -eq 0 ] || fail "run 1: the paused picture changed in 1.5 s ($still pixels)"
    moved=$(differing paused-late resumed 640x170+0+0)
    [ "$moved" -gt 0 ] || fail "run 1: nothing moved after P resumed (resumed.png)"

    trace="$work/pause.jsonl"
    scenes=$(scene_runs "$trace")
    [ "$scenes" = "title select game select " ] || fail "run 1: the scenes ran as: $scenes"
    cursors=$(field "$trace" select cursor | uniq | tr '\n' ' ')
    [ "$cursors" = "0 1 0 1 " ] || fail "run 1: the cursor went $cursors (P on the grid or after Escape stopped it?)"
    stages=$(field "$trace" game stage | uniq | tr '\n' ' ')
    [ "$stages" = "0 " ] || fail "run 1: X started stage(s) $stages, not the first"
    # Frames are 30 ms apart and none runs while paused: the stage's frames cover the time from
    # X to the second pause less the first pause. A paused pass that ran frames would add some
    # 60; a loaded machine may run fewer, never more.
    game_frames=$(grep -c '"scene":"game"' "$trace")
    played=$((t_second - t_start - (t_resume - t_pause)))
    echo "run 1: $game_frames stage frames in $played ms played, $((t_resume - t_pause)) ms paused"
    [ $((game_frames * 30)) -le $((played + 450)) ] ||
        fail "run 1: $game_frames stage frames ran in $played ms of play: frames ran while paused"
    [ $((game_frames * 30)) -ge $((played - 1500)) ] ||
        fail "run 1: only $game_frames stage frames ran in $played ms of play"
    keep pause
    replay_matches pause || fail "run 1: the headless replay of the recording traced differently"
fi

# === Run 2: NumLock on, the layout switched while running, Ctrl.
run="run 2"
if start_game layout.jsonl; then
    numlock_on() { xset q | grep -q 'Num Lock: *on'; }
    numlock_on || xdotool key Num_Lock
    numlock_on || fail "run 2: NumLock could not be switched on"
    setxkbmap de
    sleep 0.5
    press z # the key labelled Z: where US keyboards have Y
    sleep 0.5
    press KP_6
    press KP_4
    numlock_on && xdotool key Num_Lock
    press y # the key in Z's place: fires as it always did
    sleep 0.5
    press Escape
    sleep 0.5
    press Control_R
    sleep 0.5
    press Escape
    sleep 0.3
    press Escape
    finish
    setxkbmap us

    trace="$work/layout.jsonl"
    scenes=$(scene_runs "$trace")
    [ "$scenes" = "title select game select game select " ] ||
        fail "run 2: the scenes ran as: $scenes (labelled Z, Z's place, right Ctrl)"
    cursors=$(field "$trace" select cursor | uniq | tr '\n' ' ')
    [ "$cursors" = "0 1 0 " ] || fail "run 2: with NumLock on the keypad moved the cursor $cursors"
    keep layout
fi

report_checks "PASS: keys_and_pause: Space, X, Ctrl, the labelled Z, NumLock, and a pause that runs no frame"
