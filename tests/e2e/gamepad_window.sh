#!/usr/bin/env bash
# A game controller and the keyboard together, in a real window under a private Xvfb with
# openbox: rings_pad_game is the real game with one of SDL's virtual controllers plugged in,
# worked through a pipe, while xdotool types on the keyboard.
#
# A leaves the title; the D-pad, an arrow key and the left stick walk the grid; X starts stage 1;
# the D-pad steers while Space fires; Start pauses (the card shows) and resumes; the pad is
# pulled out and plugged in again and still steers; Back returns to the grid; Escape quits.
#
# Usage: gamepad_window.sh RINGS_BINARY RUN_DIR SOURCE_DIR (RINGS_PAD_GAME names the program)
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

bmp_dir="$(realpath "$2")/bmp"
pad_game=${RINGS_PAD_GAME:+$(realpath "$RINGS_PAD_GAME")}
{ [ -n "$pad_game" ] && [ -x "$pad_game" ]; } || {
    echo "FAIL: RINGS_PAD_GAME does not name the pad-driven game (${pad_game:-unset})"
    exit 1
}
require_tools 77 "xvfb, xdotool, openbox" Xvfb xdotool openbox
require_tools 1 "x11-apps, imagemagick, x11-utils" xwd convert xprop

begin_window_test pad
# The pipe closes first, so the game sees the end of its input; a failure keeps the trace.
before_stop() {
    exec 4>&- 2>/dev/null
    [ "$failures" -eq 0 ] || cp "$tmp/work/pad.jsonl" "$shots/" 2>/dev/null
}

start_x_session 1280x1024x24

work="$tmp/work"
mkdir -p "$work"
ln -s "$bmp_dir" "$work/bmp"
mkfifo "$tmp/pad"
(cd "$work" && exec "$pad_game" pad.jsonl <"$tmp/pad" 2>stderr.txt) &
game_pid=$!
exec 4>"$tmp/pad"
# Both hands act once per 30 ms frame: a press is held for about three frames.
pad() { echo "$*" >&4; }
tap() {
    pad down "$1"
    sleep 0.1
    pad up "$1"
    sleep 0.15
}
press() {
    xdotool keydown "$1"
    sleep 0.1
    xdotool keyup "$1"
    sleep 0.15
}
window=""
shown() { window=$(xdotool search --onlyvisible --pid "$game_pid" | head -n 1) && [ -n "$window" ]; }
if ! wait_until 15 shown; then
    fail "no window within 15 s ($(what_holds "$game_pid"); stderr: $(head -c 300 "$work/stderr.txt"))"
    exit 1
fi
sleep 1 # the title is running and the pad has been found
shot() { xwd -id "$window" -silent | convert xwd:- -crop 640x480+0+0 +repage "$shots/$1.png"; }
card_rim() {
    convert "$shots/$1.png" -crop 360x1+140+174 +repage -threshold 90% \
        -format '%[fx:round(mean*w)]' info:
}

tap a # the title
sleep 0.5
tap dpright     # cell 1
press Right     # cell 2, by the keyboard
pad axis leftx 32767
sleep 0.1
pad axis leftx 0 # cell 3, by the stick
sleep 0.15
for _ in 1 2 3; do tap dpleft; done
tap x # stage 1
sleep 2.6 # Ready, then play
xdotool keydown space
pad down dpup
sleep 0.5
pad up dpup
xdotool keyup space
sleep 0.3
tap start
sleep 0.5
shot paused
tap start
sleep 0.3
shot resumed
pad unplug
sleep 0.3
pad plug
sleep 0.5
pad down dpdown
sleep 0.4
pad up dpdown
sleep 0.2
tap back # on its release: Escape, back to the grid
sleep 0.5
press Escape
exec 4>&-
if wait_until 10 bash -c "! kill -0 $game_pid"; then
    wait "$game_pid"
    rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc (stderr: $(head -c 300 "$work/stderr.txt"))"
else
    fail "still running 10 s after Escape on the grid"
fi
game_pid=""
[ ! -s "$work/stderr.txt" ] || fail "said on stderr: $(head -c 300 "$work/stderr.txt")"

[ "$(card_rim paused)" -ge 350 ] || fail "Start showed no card (paused.png)"
[ "$(card_rim resumed)" -lt 350 ] || fail "Start again left the card up (resumed.png)"

trace="$work/pad.jsonl"
scenes=$(sed 's/.*"scene":"\([a-z]*\)".*/\1/' "$trace" | uniq | tr '\n' ' ')
[ "$scenes" = "title select game select " ] || fail "the scenes ran as: $scenes"
field() { grep "\"scene\":\"$1\"" "$trace" | sed "s/.*\"$2\":\([0-9-]*\).*/\1/"; }
cursors=$(field select cursor | uniq | tr '\n' ' ')
[ "$cursors" = "0 1 2 3 2 1 0 " ] || fail "the cursor went $cursors (D-pad, arrow, stick, D-pad)"
# In play the ship went up by the D-pad, then down by the pad plugged in again.
moves=$(field game playerY | uniq | awk '
    NR > 1 && $1 < y && dir != "up" { out = out "up "; dir = "up" }
    NR > 1 && $1 > y && dir != "down" { out = out "down "; dir = "down" }
    { y = $1 } END { print out }')
[ "$moves" = "up down " ] || fail "the ship moved: ${moves:-not at all} (D-pad up, then down after the replug)"
firing=$(grep '"scene":"game"' "$trace" | grep -c -v '"shotCount":0,')
[ "$firing" -gt 0 ] || fail "no shot flew while Space was held"

report_checks "PASS: gamepad_window: a virtual controller and the keyboard drove the title, the grid and play"
