#!/usr/bin/env bash
# The Windows game in a real window: rings.exe under Wine on a private Xvfb with openbox.
#
#  1. Keys: the title shows; when another window takes the focus the frames stop, and the
#     window then shows, pixel for pixel, the Linux build's snapshot of the frame it stopped on
#     (told within a few frames by the clock, the pause card aside). Given the focus back, Z (xdotool) leaves the title for the grid and Escape there
#     quits with exit code 0; the trace and the recording say so, and the recording replayed
#     headless by the Linux build gives the same trace.
#  2. A script played in the window clears stage 1, exits 0, and its best score lands in
#     %APPDATA%\Rings\pref.dat of the Wine prefix, byte for byte the Linux build's.
#
# Usage: window.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR SOURCE_DIR   (WINEPREFIX set, prefix made)
set -u
source_dir=$(realpath "$3")
source "$source_dir/tests/e2e/lib/x_session.sh"

native=$(realpath "$1")/run/rings
exe=$(realpath "$2")/run/rings.exe
for tool in wine Xvfb xdotool openbox xwd convert compare xlogo md5sum; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is missing (packages wine, xvfb, xdotool, openbox, x11-apps, imagemagick)"
        exit 77
    }
done
export WINEDEBUG=-all
tmp=$(mktemp -d)
xvfb_pid=""
wm_pid=""
game_pid=""
other_pid=""
# Wine's desktop process belongs to its server and keeps the display the server's first program
# had: this test gets a server of its own, and leaves none on a display that is going away.
restart_wineserver() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}
cleanup() {
    stop "$game_pid"
    stop "$other_pid"
    restart_wineserver
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

start_xvfb 1024x768x24 "$tmp/xvfb.log" || { echo "FAIL: Xvfb did not start"; exit 1; }
start_openbox "$tmp/openbox.log" || { echo "FAIL: openbox did not start"; exit 1; }
restart_wineserver
roaming=$(winepath -u "$(wine cmd /c echo '%APPDATA%' 2>/dev/null | tr -d '\r')" | sed 's:/$::')
[ -d "$roaming" ] || { echo "FAIL: no APPDATA in the prefix"; exit 1; }
rm -rf "$roaming/Rings"
mkdir "$tmp/run"
game_window() { xdotool search --name '^DirectDraw Window$' 2>/dev/null | head -n 1; }
started() { grep -q 'first frame presented at' "$tmp/game.err"; }
# Seconds since the epoch, with microseconds, as a whole number of microseconds.
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }
first_frame_us() {
    sed -n 's/^rings: first frame presented at \([0-9]*\)\.\([0-9]\{6\}\).*/\1\2/p' "$tmp/game.err"
}
grab() { xwd -id "$window" -silent | convert xwd:- -crop 640x480+0+0 +repage "$1"; }

# 1. Keys, from a directory without pictures: the data is beside rings.exe.
(cd "$tmp/run" && RINGS_REPORT_FIRST_FRAME=1 exec wine "$exe" --window --scale 1 \
    --trace trace.jsonl --record rec.txt) 2>"$tmp/game.err" &
game_pid=$!
wait_until 30 started || fail "no first frame: $(cat "$tmp/game.err")"
wait_until 10 game_window || fail "no window titled DirectDraw Window"
window=$(game_window)
lowest=0
highest=0
if [ -n "$window" ] && started; then
    sleep 2
    xlogo -geometry 60x60+0+0 &
    other_pid=$!
    wait_until 10 xdotool search --class xlogo || fail "no other window to take the focus"
    # The frames stop once the focus has gone; the frame shown is the one running then. The
    # game paces a frame every 30 ms from its first, so the moment tells it within a few.
    before=$(now_us)
    xdotool windowactivate "$(xdotool search --class xlogo | head -n 1)" 2>/dev/null
    sleep 1
    after=$(now_us)
    first=$(first_frame_us)
    lowest=$(((before - first) / 30000 - 15))
    highest=$(((after - first) / 30000 + 15))
    [ "$lowest" -ge 0 ] || lowest=0
    grab "$tmp/shot.png"
    sleep 0.5
    grab "$tmp/shot-later.png"
    [ "$(compare -metric AE "$tmp/shot.png" "$tmp/shot-later.png" null: 2>&1)" = 0 ] ||
        fail "the picture still changes without the focus"
    xdotool windowactivate "$window" 2>/dev/null
    sleep 1
    xdotool key --delay 120 z
    sleep 1
    xdotool key --delay 120 Escape
fi
wait_until 20 bash -c "! kill -0 $game_pid" || fail "Escape on the grid did not quit"
wait "$game_pid"
rc=$?
game_pid=""
[ "$rc" -eq 0 ] || fail "the windowed run exited with $rc: $(cat "$tmp/game.err")"
scenes=$(sed -n 's/.*"scene":"\([a-z]*\)".*/\1/p' "$tmp/run/trace.jsonl" | uniq | tr '\n' ' ')
[ "$scenes" = "title select " ] || fail "the scenes ran as: $scenes"
for file in "$tmp"/run/* "$tmp"/run/.[!.]*; do
    case $(basename "$file") in
    trace.jsonl | rec.txt | '*' | '.[!.]*') ;;
    *) fail "a file left where it ran: $(basename "$file")" ;;
    esac
done
[ -f "$roaming/Rings/pref.dat" ] || fail "no pref.dat in %APPDATA%\\Rings after Escape"

# The window's picture is, pixel for pixel, the Linux build's snapshot of one frame of the run
# (the pause card, 360 x 132 in the middle, drawn over it, left out).
mkdir "$tmp/native"
ln -s "$(dirname "$native")/bmp" "$tmp/native/bmp"
snapshots=()
for frame in $(seq "$lowest" "$highest"); do
    snapshots+=(--snapshot "$frame:frame-$frame.bmp")
done
(cd "$tmp/native" && "$native" --headless --input "$tmp/run/rec.txt" --trace trace.jsonl \
    "${snapshots[@]}" 2>"$tmp/native.err")
cmp -s "$tmp/native/trace.jsonl" "$tmp/run/trace.jsonl" ||
    fail "the recording replayed on Linux traces another run"
outside_card() {
    convert "$1" -fill black -draw 'rectangle 140,174 499,305' -depth 8 rgb:- | md5sum
}
matched=""
if [ -f "$tmp/shot.png" ]; then
    shown=$(outside_card "$tmp/shot.png")
    for frame in $(seq "$lowest" "$highest"); do
        [ -f "$tmp/native/frame-$frame.bmp" ] || continue
        if [ "$(outside_card "$tmp/native/frame-$frame.bmp")" = "$shown" ]; then
            matched=$frame
            break
        fi
    done
fi
[ -n "$matched" ] || fail "the window's title is none of the Linux build's frames $lowest to $highest"

# 2. A script in the window clears stage 1; its best score goes to %APPDATA%\Rings.
rm -rf "$roaming/Rings" "$tmp/native/pref.dat"
script=$source_dir/scripts/screenshots/clear-stage-1.txt
(cd "$tmp/native" && "$native" --headless --input "$script" 2>/dev/null)
(cd "$tmp/run" && timeout 120 wine "$exe" --window --scale 1 --input "$script" 2>"$tmp/clear.err")
rc=$?
[ "$rc" -eq 0 ] || fail "the scripted clear in a window exited with $rc: $(cat "$tmp/clear.err")"
cmp -s "$tmp/native/pref.dat" "$roaming/Rings/pref.dat" ||
    fail "%APPDATA%\\Rings\\pref.dat does not hold the best score of the clear"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS: windows window (the title as frame $matched on Linux, keys, Escape, best score saved)"
