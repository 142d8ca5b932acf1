#!/usr/bin/env bash
# The Windows game in a real window: rings.exe under Wine on a private Xvfb with openbox.
#
#  1. Keys, in a window and full screen: the title shows; when another window takes the focus
#     the frames stop, and the picture shown is then, pixel for pixel, the Linux build's snapshot
#     of the frame it stopped on (told within a few frames by the clock, the pause card aside);
#     full screen, the window covers the screen and the picture is scaled x2 between black bars.
#     Given the focus back, Z (xdotool) leaves the title for the grid and Escape there quits
#     with exit code 0; the trace and the recording say so, and the recording replayed headless
#     by the Linux build gives the same trace.
#  2. A script played in the window clears stage 1, exits 0, and its best score lands in
#     %APPDATA%\Rings\pref.dat of the Wine prefix, byte for byte the Linux build's.
#
# Usage: window.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR SOURCE_DIR   (WINEPREFIX set, prefix made)
set -u
source_dir=$(realpath "$3")
source "$source_dir/tests/e2e/lib/x_session.sh"
source "$source_dir/tests/e2e/lib/checks.sh"
source "$source_dir/tests/windows/lib/wine.sh"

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
cleanup() {
    stop "$game_pid"
    stop "$other_pid"
    restart_wineserver
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT

start_xvfb 1280x1024x24 "$tmp/xvfb.log" || { echo "FAIL: Xvfb did not start"; exit 1; }
start_openbox "$tmp/openbox.log" || { echo "FAIL: openbox did not start"; exit 1; }
restart_wineserver
roaming=$(unix_folder APPDATA)
[ -d "$roaming" ] || { echo "FAIL: no APPDATA in the prefix"; exit 1; }
game_window() { xdotool search --name '^DirectDraw Window$' 2>/dev/null | head -n 1; }
started() { grep -q 'first frame presented at' "$tmp/game.err"; }
# Seconds since the epoch, with microseconds, as a whole number of microseconds.
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }
first_frame_us() {
    sed -n 's/^rings: first frame presented at \([0-9]*\)\.\([0-9]\{6\}\).*/\1\2/p' "$tmp/game.err"
}

# play_title NAME GRAB ARGS...: part 1 with rings.exe ARGS, from a fresh directory without
# pictures (the data is beside rings.exe); GRAB FILE saves the game's 640 x 480 picture as shown.
play_title() {
    local name=$1 grab=$2 window lowest=0 highest=0 rc
    shift 2
    rm -rf "$tmp/run" "$tmp/native" "$tmp/shot.png" "$roaming/Rings"
    mkdir "$tmp/run"
    (cd "$tmp/run" && RINGS_REPORT_FIRST_FRAME=1 exec wine "$exe" "$@" \
        --trace trace.jsonl --record rec.txt) 2>"$tmp/game.err" &
    game_pid=$!
    wait_until 30 started || fail "$name: no first frame: $(cat "$tmp/game.err")"
    wait_until 10 game_window || fail "$name: no window titled DirectDraw Window"
    window=$(game_window)
    if [ -n "$window" ] && started; then
        sleep 2
        # In the screen's corner, below the picture even at full screen (in the lower bar).
        xlogo -geometry 60x60+1260+1004 &
        other_pid=$!
        wait_until 10 xdotool search --class xlogo || fail "$name: no other window to take the focus"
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
        "$grab" "$window" "$tmp/shot.png"
        sleep 0.5
        "$grab" "$window" "$tmp/shot-later.png"
        [ "$(compare -metric AE "$tmp/shot.png" "$tmp/shot-later.png" null: 2>&1)" = 0 ] ||
            fail "$name: the picture still changes without the focus"
        xdotool windowactivate "$window" 2>/dev/null
        sleep 1
        xdotool key --delay 120 z
        sleep 1
        xdotool key --delay 120 Escape
    fi
    wait_until 20 bash -c "! kill -0 $game_pid" || fail "$name: Escape on the grid did not quit"
    wait "$game_pid"
    rc=$?
    game_pid=""
    stop "$other_pid"
    other_pid=""
    [ "$rc" -eq 0 ] || fail "$name: the run exited with $rc: $(cat "$tmp/game.err")"
    scenes=$(sed -n 's/.*"scene":"\([a-z]*\)".*/\1/p' "$tmp/run/trace.jsonl" | uniq | tr '\n' ' ')
    [ "$scenes" = "title select " ] || fail "$name: the scenes ran as: $scenes"
    for file in "$tmp"/run/* "$tmp"/run/.[!.]*; do
        case $(basename "$file") in
        trace.jsonl | rec.txt | '*' | '.[!.]*') ;;
        *) fail "$name: a file left where it ran: $(basename "$file")" ;;
        esac
    done
    [ -f "$roaming/Rings/pref.dat" ] || fail "$name: no pref.dat in %APPDATA%\\Rings after Escape"

    # The picture shown is, pixel for pixel, the Linux build's snapshot of one frame of the run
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
        fail "$name: the recording replayed on Linux traces another run"
    local matched="" shown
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
    [ -n "$matched" ] ||
        fail "$name: the picture is none of the Linux build's frames $lowest to $highest"
    matched_frames+="$name as frame $matched, "
}
outside_card() {
    convert "$1" -fill black -draw 'rectangle 140,174 499,305' -depth 8 rgb:- | md5sum
}
# The window at scale 1 is the picture itself.
grab_window() { xwd -id "$1" -silent | convert xwd:- -crop 640x480+0+0 +repage "$2"; }
# Full screen on 1280 x 1024: the window covers the screen, the picture is scaled x2 to
# 1280 x 960 between two black bars of 32 rows, and with nearest-neighbour scaling every other
# pixel is the picture's own.
grab_full_screen() {
    local shown
    shown=$(xdotool getwindowgeometry "$1" | sed -n 's/ *Geometry: //p')
    [ "$shown" = 1280x1024 ] || fail "full screen: the window is $shown, not the screen's 1280x1024"
    xwd -root -silent | convert xwd:- "$2.screen.png"
    # The bars, but for the other window's corner.
    local bars
    bars=$(convert "$2.screen.png" \( -clone 0 -crop 1280x32+0+0 +repage \) \
        \( -clone 0 -crop 1200x32+0+992 +repage \) -delete 0 -background black -append \
        -format '%[fx:maxima]' info:)
    [ "$bars" = 0 ] || fail "full screen: the bars above and below the picture are not black"
    convert "$2.screen.png" -crop 1280x960+0+32 +repage -sample 640x480 "$2"
}

# 1. Keys, in a window and full screen.
matched_frames=""
play_title window grab_window --window --scale 1
play_title "full screen" grab_full_screen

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
echo "PASS: windows window (the title: ${matched_frames}keys, Escape, best score saved)"
