#!/usr/bin/env bash
# The real window under Xvfb, driven by xdotool: it opens with its title and class, becomes
# active with and without a window manager, shows a picture (full screen with black bars on the
# desktop's resolution), survives Alt+Enter, pauses while another window has the focus, and quits
# with exit code 0 and a written pref.dat on Escape, on the window manager's close and on
# SIGTERM. Without a display the program says so in one line and exits 1.
#
# Usage: sdl_window.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

rings=$(realpath "$1")
run_dir=$(realpath "$2")
if [ ! -x "$rings" ]; then
    echo "FAIL: no rings binary at $1"
    exit 1
fi
if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed; no real window can be tested"
    exit 77
fi
for tool in xdotool xwd convert openbox xcalc xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (packages xdotool, x11-apps, imagemagick, openbox, x11-utils)"
        exit 1
    fi
done

# Under AddressSanitizer: Mesa's driver, loaded for a look at the OpenGL renderer, keeps a small
# allocation and is unloaded before the leak check can name it, so no suppression can match it.
# Leaks of our own code are checked by the headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

other_pid=""
before_stop() { stop "$other_pid"; }
begin_window_test window


# A fresh working directory for each run, holding the bitmaps and nothing else.
new_workdir() {
    work="$tmp/$1"
    mkdir -p "$work"
    ln -s "$run_dir/bmp" "$work/bmp"
}

# start_game NAME ARGS...: runs the game in its own working directory.
start_game() {
    local name=$1
    shift
    new_workdir "$name"
    (cd "$work" && exec "$rings" "$@" 2>stderr.txt) &
    game_pid=$!
}

# What the window shows now, as a checksum.
picture() { xwd -id "$window" -silent 2>/dev/null | md5sum; }

# The game's window once it is mapped; sets window and its geometry WIDTH HEIGHT X Y.
find_window() {
    window=""
    wait_until 15 xdotool search --onlyvisible --classname "DirectDraw Windows Class"
    window=$(xdotool search --onlyvisible --classname "DirectDraw Windows Class" 2>/dev/null |
        head -1)
    if [ -z "$window" ]; then
        return 1
    fi
    eval "$(xdotool getwindowgeometry --shell "$window")"
    return 0
}

# Frames run only while the window is active, and the title's picture changes from frame to
# frame (rings fly, the prompt blinks twice a second).
picture_differs_from() { [ "$(picture)" != "$1" ]; }
picture_changes() {
    wait_until "$1" picture_differs_from "$(picture)"
}
expect_running() {
    if ! picture_changes 10; then
        fail "$1: the picture stood still for 10 s (the window never became active?)"
        return 1
    fi
    return 0
}

# max_level FILE GEOMETRY: the brightest value (0..1) of that part of the screenshot.
max_level() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }

screenshot() { xwd -root -silent | convert xwd:- "$1"; }

# finish NAME HOW: waits for the game to end and checks the exit code and pref.dat.
finish() {
    local rc
    if ! wait_until 15 bash -c "! kill -0 $game_pid"; then
        fail "$1: still running 15 s after $2"
        stop "$game_pid"
    fi
    wait "$game_pid"
    rc=$?
    game_pid=""
    [ "$rc" -eq 0 ] || fail "$1: exit code $rc after $2 (stderr: $(head -c 300 "$work/stderr.txt"))"
    if [ ! -f "$work/pref.dat" ]; then
        fail "$1: no pref.dat after $2"
    elif [ "$(stat -c %s "$work/pref.dat")" -ne 80 ]; then
        fail "$1: pref.dat has $(stat -c %s "$work/pref.dat") bytes, not 80"
    fi
}

# --- Without a display: one line, exit 1, pref.dat untouched.
new_workdir nodisplay
printf 'keep' >"$work/pref.dat"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$rings" --window \
    >stdout.txt 2>stderr.txt)
rc=$?
[ "$rc" -eq 1 ] || fail "no display: exit code $rc, not 1"
[ "$(wc -l <"$work/stderr.txt")" -eq 1 ] ||
    fail "no display: stderr is not one line: $(cat "$work/stderr.txt")"
grep -q '^rings: cannot open a display' "$work/stderr.txt" ||
    fail "no display: unexpected message: $(cat "$work/stderr.txt")"
[ ! -s "$work/stdout.txt" ] || fail "no display: something on stdout"
[ "$(cat "$work/pref.dat")" = keep ] || fail "no display: pref.dat was touched"

# --- A display of our own; -br keeps the root black so that only the game can light a pixel.
if ! start_xvfb 1280x1024x24 "$tmp/xvfb.log"; then
    echo "FAIL: Xvfb did not start: $(cat "$tmp/xvfb.log")"
    exit 1
fi

# --- A x2 window with no window manager: nobody hands out the focus, it must start anyway.
start_game window-nowm --window
if find_window; then
    [ "$(xdotool getwindowname "$window")" = "DirectDraw Window" ] ||
        fail "window: title is '$(xdotool getwindowname "$window")'"
    # With no frame around it x2 fits exactly; the window takes that size once it is known
    # that no window manager frames it.
    wait_until 5 bash -c "xdotool getwindowgeometry $window | grep -q 1280x960"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH"x"$HEIGHT" = 1280x960 ] || fail "window: size ${WIDTH}x$HEIGHT, not 1280x960"
    if expect_running "window without a window manager"; then
        screenshot "$tmp/window.png"
        level=$(max_level "$tmp/window.png" "${WIDTH}x$HEIGHT+$X+$Y")
        [ "$level" != 0 ] || fail "window: the picture is all black"
    fi
else
    fail "window: no visible window of class 'DirectDraw Windows Class'"
fi
xdotool key Escape
finish "window without a window manager" Escape

# --- SIGTERM (as from a session ending) closes the window the normal way. The run also says
# its start-up moments, in order, as RINGS_REPORT_FIRST_FRAME=1 asks.
RINGS_REPORT_FIRST_FRAME=1 start_game sigterm --window
find_window && expect_running "SIGTERM run" >/dev/null
kill -TERM "$game_pid"
finish "SIGTERM run" SIGTERM
moments=$(sed -n 's/^rings: \(.*\) at [0-9]*\.[0-9]\{9\}$/\1/p' "$work/stderr.txt" | tr '\n' ,)
[ "$moments" = "video starting,video started,first frame presented," ] ||
    fail "start-up report: moments '$moments' (stderr: $(head -c 300 "$work/stderr.txt"))"

# --- With a window manager: full screen on the desktop's resolution.
start_openbox "$tmp/openbox.log" || fail "openbox did not start: $(tail -n 3 "$tmp/openbox.log")"
# openbox names itself before it manages windows; a window mapped in between is not made full
# screen.
sleep 1

start_game fullscreen
if find_window; then
    [ "$WIDTH"x"$HEIGHT" = 1280x1024 ] || fail "full screen: size ${WIDTH}x$HEIGHT, not 1280x1024"
    if expect_running "full screen"; then
        screenshot "$tmp/full.png"
        # 1280 x 1024 holds the 4:3 picture as 1280 x 960 with 32 black rows above and below.
        [ "$(max_level "$tmp/full.png" 1280x960+0+32)" != 0 ] || fail "full screen: all black"
        [ "$(max_level "$tmp/full.png" 1280x32+0+0)" = 0 ] || fail "full screen: no bar on top"
        [ "$(max_level "$tmp/full.png" 1280x32+0+992)" = 0 ] ||
            fail "full screen: no bar at the bottom"
    fi
    # Alt+Enter makes it a window and is not taken for Escape or any other key. A x2 window
    # with openbox's frame would be 1282 pixels wide: x1 is the largest that fits.
    xdotool key alt+Return
    if wait_until 15 bash -c "xdotool getwindowgeometry $window | grep -q 640x480"; then
        expect_running "after Alt+Enter"
    else
        fail "Alt+Enter: the window is not 640x480: $(xdotool getwindowgeometry "$window")"
    fi
    kill -0 "$game_pid" 2>/dev/null || fail "Alt+Enter ended the game"
    xdotool key alt+Return
    wait_until 15 bash -c "xdotool getwindowgeometry $window | grep -q 1280x1024" ||
        fail "second Alt+Enter: not full screen again: $(xdotool getwindowgeometry "$window")"
else
    fail "full screen: no visible window"
fi
xdotool key Escape
finish "full screen with a window manager" Escape

# --- Another window takes the focus: the game pauses, and goes on when it gets the focus back.
start_game focus --window --scale 1
if find_window && expect_running "focus run"; then
    game_window=$window
    # A window that takes keyboard input, away from the centred 640 x 480 one so that neither
    # covers the other.
    xcalc -geometry +0+0 &
    other_pid=$!
    if wait_until 10 xdotool search --onlyvisible --class xcalc; then
        xdotool windowactivate --sync "$(xdotool search --onlyvisible --class xcalc | head -1)"
        sleep 0.5
        ! picture_changes 2 || fail "focus: frames ran while another window had the focus"
        xdotool windowactivate --sync "$game_window"
        expect_running "focus given back"
    else
        fail "focus: xcalc did not appear"
    fi
    stop "$other_pid"
    other_pid=""
    xdotool windowactivate --sync "$game_window"
fi
# The window manager's close (Alt+F4 in openbox) is the system's close command.
xdotool key alt+F4
finish "window closed by the window manager" "Alt+F4"

report_checks "sdl_window: all checks passed"
