#!/usr/bin/env bash
# How the picture fills real screens and windows, under a private Xvfb with openbox, on three
# common screens (1920x1080, 1366x768, 1280x1024):
#  - full screen: whole-number scaling with black borders where it is at least 85 % of the
#    largest 4:3 fit (1280x960 on 1080 lines, 1280x960 on 1024), else the fit (1024x768 on 768);
#    --scaling fit and --scaling integer force either;
#  - --window: the largest scale up to x2 whose window, frame included, lies wholly on the screen;
#  - a resized window letterboxes the picture by the same rule;
#  - Alt+Enter to full screen and back returns the window to the size and place it had.
# Screenshots go to $RINGS_E2E_ARTIFACTS, or to a temporary directory kept only on failure.
#
# Usage: display_scaling.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

require_binary "$1"
rings=$(realpath "$1")
run_dir=$(realpath "$2")
require_tools 77 "xvfb, xdotool, openbox" Xvfb xdotool openbox
require_tools 1 "x11-apps, x11-utils, imagemagick" xwd convert compare xprop xwininfo xcalc

begin_window_test display

start_game() {
    local name=$1
    shift
    work="$tmp/$name"
    mkdir -p "$work"
    ln -s "$run_dir/bmp" "$work/bmp"
    (cd "$work" && exec "$rings" "$@" 2>stderr.txt) &
    game_pid=$!
    window=""
    wait_until 15 xdotool search --onlyvisible --classname "DirectDraw Windows Class" || return 1
    window=$(xdotool search --onlyvisible --classname "DirectDraw Windows Class" | head -1)
    [ -n "$window" ]
}

end_game() {
    stop "$game_pid"
    game_pid=""
    wait_until 5 bash -c "! xdotool search --onlyvisible --classname 'DirectDraw Windows Class'"
}

# The client area as "WIDTHxHEIGHT+X+Y" on the screen.
client_geometry() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w "x" h "+" x "+" y}'
}
has_geometry() { [ "$(client_geometry)" = "$1" ]; }
has_size() { client_geometry | grep -q "^$1+"; }

# The frame openbox draws around the window: left right top bottom.
frame_extents() {
    xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ','
}

# The window's frame lies wholly on a SCREEN_W x SCREEN_H screen.
expect_on_screen() {
    local w h x y left right top bottom
    IFS='x+' read -r w h x y <<<"$(client_geometry)"
    read -r left right top bottom <<<"$(frame_extents)"
    if [ -z "$bottom" ]; then
        fail "$1: no frame extents from the window manager"
        return
    fi
    if [ $((x - left)) -lt 0 ] || [ $((y - top)) -lt 0 ] ||
        [ $((x + w + right)) -gt "$2" ] || [ $((y + h + bottom)) -gt "$3" ]; then
        fail "$1: the framed window ${w}x$h+$x+$y (frame $left $right $top $bottom) leaves the" \
            "$2x$3 screen"
    fi
}

level() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }
darkest() { convert "$1" -crop "$2" +repage -format '%[fx:minima]' info:; }

# check_picture NAME IMAGE IMAGE_W IMAGE_H PICTURE_GEOMETRY: black all round the picture, and
# the picture itself lit.
check_picture() {
    local name=$1 image=$2 iw=$3 ih=$4 pw ph px py
    IFS='x+' read -r pw ph px py <<<"$5"
    [ "$(level "$image" "$5")" != 0 ] || fail "$name: the picture at $5 is all black"
    local -a borders=()
    [ "$px" -gt 0 ] && borders+=("${px}x${ih}+0+0")
    [ $((px + pw)) -lt "$iw" ] && borders+=("$((iw - px - pw))x${ih}+$((px + pw))+0")
    [ "$py" -gt 0 ] && borders+=("${iw}x${py}+0+0")
    [ $((py + ph)) -lt "$ih" ] && borders+=("${iw}x$((ih - py - ph))+0+$((py + ph))")
    local b
    for b in "${borders[@]}"; do
        [ "$(level "$image" "$b")" = 0 ] || fail "$name: the border $b is not black"
    done
    # The picture's edges are lit: it is not smaller than claimed.
    [ "$(level "$image" "${pw}x2+$px+$py")" != 0 ] || fail "$name: the picture's top row is dark"
    [ "$(level "$image" "2x${ph}+$px+$py")" != 0 ] || fail "$name: the picture's left column is dark"
}

# check_whole_pixels NAME IMAGE PICTURE_GEOMETRY FACTOR: every FACTOR x FACTOR block of the
# picture is one colour (nearest neighbour at a whole-number scale).
check_whole_pixels() {
    local pw ph px py
    IFS='x+' read -r pw ph px py <<<"$3"
    convert "$2" -crop "$3" +repage "$tmp/picture.png"
    convert "$tmp/picture.png" -sample "$((pw / $4))x$((ph / $4))!" -sample "${pw}x${ph}!" \
        "$tmp/blocks.png"
    local differing
    differing=$(compare -metric AE "$tmp/picture.png" "$tmp/blocks.png" null: 2>&1)
    [ "$differing" = 0 ] || fail "$1: $differing pixels break the ${4}x$4 blocks"
}

root_shot() { xwd -root -silent | convert xwd:- "$shots/$1.png"; }
window_shot() { xwd -id "$window" -silent | convert xwd:- "$shots/$1.png"; }

# full_screen SCREEN_W SCREEN_H PICTURE FACTOR [ARGS]: FACTOR 0 when the picture is not a whole
# multiple.
full_screen() {
    local sw=$1 sh=$2 picture=$3 factor=$4 name
    shift 4
    name="full-${sw}x$sh${1:+-${2}}"
    if start_game "$name" "$@"; then
        wait_until 10 has_size "${sw}x$sh" || fail "$name: the window is $(client_geometry)"
        sleep 1
        root_shot "$name"
        check_picture "$name" "$shots/$name.png" "$sw" "$sh" "$picture"
        [ "$factor" -eq 0 ] || check_whole_pixels "$name" "$shots/$name.png" "$picture" "$factor"
    else
        fail "$name: no window"
    fi
    end_game
}

# windowed SCREEN_W SCREEN_H CLIENT_SIZE: the default window, a resize, and Alt+Enter both ways.
windowed() {
    local sw=$1 sh=$2 size=$3 name="window-${1}x$2" before
    if ! start_game "$name" --window; then
        fail "$name: no window"
        end_game
        return
    fi
    wait_until 10 has_size "$size" || fail "$name: the window is $(client_geometry), not $size"
    expect_on_screen "$name" "$sw" "$sh"
    sleep 1
    root_shot "$name"

    # 1000 x 700: x1 would be 69 % of the 933 x 700 fit, so the fit, with 33 columns each side.
    xdotool windowsize --sync "$window" 1000 700
    if wait_until 5 has_size 1000x700; then
        sleep 1
        window_shot "$name-resized"
        check_picture "$name resized" "$shots/$name-resized.png" 1000 700 933x700+33+0
    else
        fail "$name: resized to $(client_geometry), not 1000x700"
    fi

    before=$(client_geometry)
    xdotool windowactivate --sync "$window"
    xdotool key alt+Return
    wait_until 5 has_size "${sw}x$sh" || fail "$name: Alt+Enter gave $(client_geometry)"
    xdotool key alt+Return
    if ! wait_until 5 has_geometry "$before"; then
        fail "$name: back from full screen at $(client_geometry), not $before"
    fi
    expect_on_screen "$name after Alt+Enter twice" "$sw" "$sh"
    kill -0 "$game_pid" 2>/dev/null || fail "$name: the game ended"
    end_game
}

screen() {
    local sw=$1 sh=$2
    start_xvfb "${sw}x${sh}x24" "$tmp/xvfb.log" || {
        fail "Xvfb ${sw}x$sh did not start: $(cat "$tmp/xvfb.log")"
        return
    }
    start_openbox "$tmp/openbox.log" || fail "openbox did not start: $(tail -n 3 "$tmp/openbox.log")"
    # openbox names itself before it manages windows; a window mapped in between is not made
    # full screen.
    sleep 1
    shift 2
    "$@"
    stop "$wm_pid"
    stop "$xvfb_pid"
    wm_pid=""
    xvfb_pid=""
}

# While another window has the focus the picture carries the card: a 360 x 132 box in the
# middle of the picture, here x2, with a 3-pixel white frame.
inactive_card() {
    if ! start_game card --window; then
        fail "card: no window"
        end_game
        return
    fi
    wait_until 10 has_size 1280x960
    sleep 1
    window_shot card-before
    [ "$(darkest "$shots/card-before.png" 6x6+280+348)" != 1 ] || fail "card: shown while active"
    xcalc -geometry +0+0 &
    local other=$!
    if wait_until 10 xdotool search --onlyvisible --class xcalc; then
        xdotool windowactivate --sync "$(xdotool search --onlyvisible --class xcalc | head -1)"
        sleep 1
        window_shot card
        [ "$(darkest "$shots/card.png" 6x6+280+348)" = 1 ] ||
            fail "card: no white frame at (280, 348) while inactive"
        [ "$(level "$shots/card.png" 40x40+300+368)" != 1 ] || fail "card: no dark fill"
        xdotool windowactivate --sync "$window"
        sleep 1
        window_shot card-after
        [ "$(darkest "$shots/card-after.png" 6x6+280+348)" != 1 ] ||
            fail "card: still shown once active again"
    else
        fail "card: xcalc did not appear"
    fi
    stop "$other"
    end_game
}

on_1920x1080() {
    full_screen 1920 1080 1280x960+320+60 2
    full_screen 1920 1080 1440x1080+240+0 0 --scaling fit
    # 1282 x 985 with openbox's frame fits in 1080 lines.
    windowed 1920 1080 1280x960
    inactive_card
}
on_1366x768() {
    full_screen 1366 768 1024x768+171+0 0
    full_screen 1366 768 640x480+363+144 1 --scaling integer
    windowed 1366 768 640x480
}
on_1280x1024() {
    full_screen 1280 1024 1280x960+0+32 2
    # x2 and its frame would be wider than 1280.
    windowed 1280 1024 640x480
}

screen 1920 1080 on_1920x1080
screen 1366 768 on_1366x768
screen 1280 1024 on_1280x1024

report_checks "display_scaling: all checks passed"
