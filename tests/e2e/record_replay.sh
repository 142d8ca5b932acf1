#!/usr/bin/env bash
# A scripted run in a real window (under a private Xvfb), recorded with --record, must replay
# headless from the recording with a byte-identical trace, and match the headless run of the
# script itself. The run goes through the title and the grid into two stages, each left with
# Escape, and ends with Escape on the grid. A script in a window plays in real time, 30 ms a
# frame, so it is kept to about 300 frames.
#
# Usage: record_replay.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

require_binary "$1"
rings=$(realpath "$1")
run_dir=$(realpath "$2")
require_tools 77 "xvfb" Xvfb

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
ln -s "$run_dir/bmp" bmp

cat >play.txt <<'SCRIPT'
seed 7
- x40      # the title
F          # to the grid
- x2
R          # stage 1
-
F
- x56      # Ready
RF x30
UF x20
F x20
esc        # back to the grid, on stage 1
- x5
LF         # Fire with a direction starts the stage just moved to: stage 0
F x60
DF x10
F x30
esc
- x3
esc        # quits from the grid
SCRIPT
frames=$(awk '{ sub(/#.*/, "") } $1 ~ /^[-LRUDF]+$/ { n += ($2 ~ /^x/) ? substr($2, 2) : 1 } END { print n }' play.txt)

if ! start_xvfb 1024x768x24 xvfb.log; then
    echo "SKIP: Xvfb did not start: $(tail -n 3 xvfb.log | tr '\n' ' ')"
    exit 77
fi


# Each run starts without pref.dat, as the recorded one did.
rm -f pref.dat
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 120 \
    "$rings" --window --scale 1 --input play.txt --record rec.txt --trace window.jsonl \
    >window.out 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "window run: exit code $rc: $(cat window.out)"

rm -f pref.dat
timeout 60 "$rings" --headless --input rec.txt --trace replay.jsonl >replay.out 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "replay of the recording: exit code $rc: $(cat replay.out)"

rm -f pref.dat
timeout 60 "$rings" --headless --input play.txt --trace headless.jsonl >headless.out 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "headless run of the script: exit code $rc: $(cat headless.out)"

lines=$(wc -l <window.jsonl)
[ "$lines" -eq "$frames" ] || fail "window trace has $lines lines, the script $frames frames"
head -n 1 rec.txt | grep -qx 'seed 7' || fail "recording does not start with its seed: $(head -n 1 rec.txt)"
[ "$(grep -c -x esc rec.txt)" -eq 3 ] || fail "recording holds $(grep -c -x esc rec.txt) esc lines, expected 3"
# The scenes in the order they ran: title, grid, stage, grid, stage, grid.
scenes=$(sed 's/.*"scene":"\([a-z]*\)".*/\1/' window.jsonl | uniq | tr '\n' ' ')
[ "$scenes" = "title select game select game select " ] || fail "scenes ran as: $scenes"

cmp window.jsonl replay.jsonl || fail "the replay of the recording traced differently"
cmp window.jsonl headless.jsonl || fail "the window run and the headless run traced differently"

report_checks "PASS: $frames frames in a window, replayed identically"
