#!/usr/bin/env bash
# The game as a player meets it: full screen in a real window under a private Xvfb with openbox,
# driven by nothing but xdotool key events, in one working directory over three runs.
#
#  1. From a fresh directory: Z leaves the title, the keypad and the arrow keys walk the cursor
#     round the grid, Z starts stage 0, holding Z fires, Escape returns to the grid and Escape
#     quits with exit code 0 and a table of zeros in pref.dat. The run is recorded and traced; the
#     trace tells what happened, and the recording replayed headless traces byte for byte alike.
#  2. Stage 0 played by keys to its clear, the tally skipped with Z, back to the grid, Escape:
#     pref.dat then holds the tally's total as the best score of stage 0.
#  3. The grid shows that score in the cell of stage 0, and the file still holds it afterwards.
#
# Every scene is photographed and checked against the bitmap it is drawn on. Screenshots,
# recordings and traces go to $RINGS_E2E_ARTIFACTS, or to a temporary directory that is kept
# only when a check fails.
#
# Usage: real_window_play.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

require_binary "$1"
rings=$(realpath "$1")
run_dir=$(realpath "$2")
bmp_dir="$run_dir/bmp"
require_tools 77 "xvfb, xdotool, openbox" Xvfb xdotool openbox
require_tools 1 "x11-apps, imagemagick, coreutils, x11-utils" xwd convert od timeout xprop

begin_window_test shots


# The game samples the keys once per 30 ms frame, so a press is held for about three frames,
# and presses are kept apart by as much again.
press() {
    xdotool keydown "$1"
    sleep 0.1
    xdotool keyup "$1"
    sleep 0.15
}

# --- A display of our own, full screen under a window manager.
# Without a window manager the full-screen window would not get the screen's size.
start_x_session 1280x1024x24

work="$tmp/play"
mkdir -p "$work"
cp -r "$bmp_dir" "$work/bmp"

# The recording reaches the disk every 32 frames: a line after the seed means frames are running,
# so the window is up and active.
frames_running() { [ "$(wc -l <"$work/rec.txt")" -ge 2 ]; }

# start_game ARGS...: the game in the working directory, full screen, recorded.
start_game() {
    rm -f "$work/rec.txt"
    (cd "$work" && exec "$rings" --record rec.txt "$@" 2>stderr.txt) &
    game_pid=$!
    if ! wait_until 15 frames_running; then
        fail "$run: no frames ran within 15 s (stderr: $(head -c 300 "$work/stderr.txt"))"
        stop "$game_pid"
        game_pid=""
        return 1
    fi
    return 0
}

# finish: waits for the game to end after the last Escape; exit code 0 and a quiet stderr.
finish() {
    local rc
    if ! wait_until 10 bash -c "! kill -0 $game_pid"; then
        fail "$run: still running 10 s after Escape on the grid"
        stop "$game_pid"
    fi
    wait "$game_pid"
    rc=$?
    game_pid=""
    [ "$rc" -eq 0 ] || fail "$run: exit code $rc (stderr: $(head -c 300 "$work/stderr.txt"))"
    [ ! -s "$work/stderr.txt" ] || fail "$run: said on stderr: $(head -c 300 "$work/stderr.txt")"
}

# replay NAME PREF: replays the run's recording headless, from the pref.dat the run started with
# (none if PREF is empty), and requires the same trace as the run's.
replay() {
    local dir="$tmp/replay-$1"
    mkdir -p "$dir"
    cp "$work/rec.txt" "$dir/rec.txt"
    ln -s "$bmp_dir" "$dir/bmp"
    [ -z "$2" ] || cp "$2" "$dir/pref.dat"
    if (cd "$dir" && timeout 60 "$rings" --headless --input rec.txt --trace replay.jsonl \
        >out.txt 2>&1); then
        cmp -s "$work/$1.jsonl" "$dir/replay.jsonl" ||
            fail "$run: the headless replay of the recording traced differently:" \
                "$(cmp "$work/$1.jsonl" "$dir/replay.jsonl" 2>&1 | head -n 1)"
    else
        fail "$run: the headless replay failed: $(head -c 300 "$dir/out.txt")"
    fi
    cp "$work/rec.txt" "$shots/$1-rec.txt"
    cp "$work/$1.jsonl" "$shots/$1.jsonl"
}

# --- Screenshots. The 640 x 480 picture is scaled x2 to 1280 x 960 between two black bars of
# 32 rows; with nearest-neighbour scaling every other pixel is the back buffer's own.
shot() {
    xwd -root -silent | convert xwd:- "$shots/$1.png"
    convert "$shots/$1.png" -crop 1280x960+0+32 +repage -sample 640x480 "$tmp/$1.png"
}

# mismatch_mask IMAGE IMAGE OUT: white where some channel differs by more than 8 (the back
# buffer holds RGB565, which the display widens back to 24 bits).
mismatch_mask() {
    convert "$1" "$2" -compose difference -composite -separate \
        -evaluate-sequence max -threshold 3.3% "$3"
}
count_white() { convert "$1" -format '%[fx:round(mean*w*h)]' info:; }
differing() {
    mismatch_mask "$1" "$2" "$tmp/mask.png"
    count_white "$tmp/mask.png"
}

# showing SHOT BITMAP: takes the screenshot; true if the screen is on that background: it is
# drawn unkeyed at (0, 0), and the sprites over it cover at most a quarter of the picture.
showing() {
    shot "$1"
    [ "$(differing "$tmp/$1.png" "$bmp_dir/$2")" -le 76800 ]
}

# expect_scene SHOT BITMAP WHAT: not black, black bars above and below, on that background.
expect_scene() {
    local level bars count
    level=$(convert "$shots/$1.png" -crop 1280x960+0+32 +repage -format '%[fx:maxima]' info:)
    bars=$(convert "$shots/$1.png" \( -clone 0 -crop 1280x32+0+0 \) \
        \( -clone 0 -crop 1280x32+0+992 \) -delete 0 -append -format '%[fx:maxima]' info:)
    if [ "$level" = 0 ]; then
        fail "$3: the screen is black ($1.png)"
        return
    fi
    [ "$bars" = 0 ] || fail "$3: the bars above and below the picture are not black ($1.png)"
    count=$(differing "$tmp/$1.png" "$bmp_dir/$2")
    [ "$count" -le 76800 ] || fail "$3: $count of 307200 pixels are not the background $2 ($1.png)"
}

# Pixels near the darkest orange of the highlight's ball: 5 in each ball, none in select.bmp.
BallShade='rgb(189,99,8)'

# highlight_cells SHOT: for each cell "cell:ball-pixels:drawn-pixels" along its highlight
# rectangle. A ball's corner runs along the edges of the 118 x 90 rectangle at the corner of the
# 128 x 100 cell, so it covers a band 8 pixels wide along each edge, inside and past it; the
# best-score digits never reach those bands.
highlight_cells() {
    local s cx cy crops=()
    mismatch_mask "$tmp/$1.png" "$bmp_dir/select.bmp" "$tmp/$1-drawn.png"
    convert "$tmp/$1.png" -alpha off -fuzz 3% -fill black +opaque "$BallShade" \
        -fill white -opaque "$BallShade" -colorspace gray "$tmp/$1-balls.png"
    for s in $(seq 0 19); do
        cx=$((128 * (s % 5)))
        cy=$((80 + 100 * (s / 5)))
        crops+=(\( -clone 0 -crop "126x8+$cx+$cy" \) \( -clone 0 -crop "126x8+$cx+$((cy + 90))" \)
            \( -clone 0 -crop "8x82+$cx+$((cy + 8))" \)
            \( -clone 0 -crop "8x82+$((cx + 118))+$((cy + 8))" \))
    done
    band_sums() {
        convert "$1" "${crops[@]}" -delete 0 -format '%[fx:round(mean*w*h)]\n' info: |
            paste - - - - | awk '{ print $1 + $2 + $3 + $4 }'
    }
    paste -d: <(seq 0 19) <(band_sums "$tmp/$1-balls.png") <(band_sums "$tmp/$1-drawn.png")
}

# expect_highlight SHOT CELL WHAT: the eight balls (40 pixels of their shade, some 400 drawn
# pixels) circle that cell, and nothing is drawn along any other cell's rectangle.
expect_highlight() {
    local cell balls drawn
    while IFS=: read -r cell balls drawn; do
        if [ "$cell" -eq "$2" ]; then
            if [ "$balls" -lt 30 ] || [ "$drawn" -lt 300 ]; then
                fail "$3: no highlight on cell $2 ($balls ball pixels, $drawn drawn; $1.png)"
            fi
        elif [ "$balls" -ne 0 ] || [ "$drawn" -gt 4 ]; then
            fail "$3: balls along cell $cell ($balls ball pixels, $drawn drawn; $1.png)"
        fi
    done < <(highlight_cells "$1")
}

# number_area SHOT OUT: where stage 0's best score is drawn: right-aligned at x 115, y 150, in
# 10 x 20 glyphs; room for 10 digits.
number_area() { convert "$tmp/$1.png" -crop 100x20+15+150 +repage "$2"; }

# expected_number VALUE OUT: that area of select.bmp with VALUE's glyphs from snum.bmp keyed over it.
expected_number() {
    local value=$1 right=100 layers=()
    while :; do
        right=$((right - 10))
        layers+=(\( "$bmp_dir/snum.bmp" -crop 10x20+$((value % 10 * 10))+0 +repage
            -transparent black \) -geometry "+$right+0" -composite)
        value=$((value / 10))
        [ "$value" -ne 0 ] || break
    done
    convert "$bmp_dir/select.bmp" -crop 100x20+15+150 +repage "${layers[@]}" "$2"
}

# stored_scores FILE: the 20 best scores of a pref.dat (little-endian uint32, each 0x0A byte
# stored as 0x0D 0x0A), one a line; fails unless the file is exactly such a table.
stored_scores() {
    local bytes logical=() encoded=() i n s
    read -r -a bytes <<<"$(od -An -v -tu1 "$1" | tr -s ' \n' '  ')"
    n=${#bytes[@]}
    for ((i = 0; i < n; i++)); do
        if [ "${bytes[i]}" -eq 13 ] && [ $((i + 1)) -lt "$n" ] && [ "${bytes[i + 1]}" -eq 10 ]; then
            continue
        fi
        logical+=("${bytes[i]}")
    done
    [ "${#logical[@]}" -eq 80 ] || return 1
    # Nothing but the encoding of those 80 bytes: no lone CR, nothing after them.
    for i in "${logical[@]}"; do
        [ "$i" -ne 10 ] || encoded+=(13)
        encoded+=("$i")
    done
    [ "${encoded[*]}" = "${bytes[*]}" ] || return 1
    for ((s = 0; s < 20; s++)); do
        i=$((4 * s))
        echo $((logical[i] | logical[i + 1] << 8 | logical[i + 2] << 16 | logical[i + 3] << 24))
    done
}

# The scenes of a trace in the order they ran, and one key's values in one scene's frames.
scene_runs() { sed 's/.*"scene":"\([a-z]*\)".*/\1/' "$1" | uniq | tr '\n' ' '; }
field() { grep "\"scene\":\"$2\"" "$1" | sed "s/.*\"$3\":\([0-9-]*\).*/\1/"; }

# === Run 1: a fresh directory, the grid by keypad and arrows, a stage entered and left.
run="run 1"
if start_game --trace live.jsonl; then
    shot title
    expect_scene title back.bmp "title"
    press z
    sleep 1
    shot grid-entry
    expect_scene grid-entry select.bmp "grid on entry"
    expect_highlight grid-entry 0 "grid on entry"
    # Every direction once by the keypad and once by the arrows: 0 1 2 7 12 11 10 5 0.
    press KP_Right
    sleep 1 # the highlight glides to rest
    shot grid-cell1
    expect_scene grid-cell1 select.bmp "grid after KP_Right"
    expect_highlight grid-cell1 1 "grid after KP_Right"
    for key in Right KP_Down Down KP_Left Left KP_Up Up; do
        press "$key"
    done
    sleep 0.3
    # Z starts stage 0 and, held through Ready, fires.
    xdotool keydown z
    sleep 2.6
    shot stage
    xdotool keyup z
    expect_scene stage back.bmp "stage 0"
    sleep 0.2
    press Escape
    sleep 1
    shot grid-back
    expect_scene grid-back select.bmp "grid after Escape"
    expect_highlight grid-back 0 "grid after Escape"
    press Escape
    finish
    if [ -f "$work/pref.dat" ]; then
        cmp -s "$work/pref.dat" <(head -c 80 /dev/zero) ||
            fail "run 1: pref.dat is not 80 zero bytes: $(od -An -tx1 "$work/pref.dat" | head -c 200)"
        cp "$work/pref.dat" "$tmp/pref-run1.dat"
    else
        fail "run 1: no pref.dat"
    fi

    live="$work/live.jsonl"
    scenes=$(scene_runs "$live")
    [ "$scenes" = "title select game select " ] || fail "run 1: the scenes ran as: $scenes"
    cursors=$(field "$live" select cursor | uniq | tr '\n' ' ')
    [ "$cursors" = "0 1 2 7 12 11 10 5 0 " ] || fail "run 1: the cursor went $cursors"
    stages=$(field "$live" game stage | uniq | tr '\n' ' ')
    [ "$stages" = "0 " ] || fail "run 1: the stage played was $stages"
    firing=$(grep '"scene":"game"' "$live" | grep -c -v '"shotCount":0,')
    [ "$firing" -gt 0 ] || fail "run 1: no shot was in flight while Z was held"
    escapes=$(grep -c -x esc "$work/rec.txt")
    [ "$escapes" -eq 2 ] || fail "run 1: the recording holds $escapes esc lines, not 2"
    replay live ""
fi

# === Run 2: stage 0 by keys to its clear. Holding Z from the start, the sparks of the first
# bursts fly back along y 240 into the ship, so it steps down some 30 pixels after two shots:
# Down from about 70 frames after the Z that starts the stage, for about 12 frames. Headless,
# Down from any of stage frames 62..75 for 6..20 frames clears the stage, which leaves the keys
# some 180 ms to spare either way.
run="run 2"
total=""
if start_game --trace clear.jsonl; then
    press z
    sleep 0.6
    xdotool keydown z
    sleep 2.1
    xdotool keydown Down
    sleep 0.36
    xdotool keyup Down
    # The stage is clear some 22 s after its start; then the tally replaces the playfield.
    sleep 18
    if wait_until 10 showing tally result.bmp; then
        xdotool keyup z
        expect_scene tally result.bmp "tally"
        # Each Z completes one count; the one after the last leaves for the grid.
        for _ in $(seq 10); do
            sleep 0.2
            showing grid-after-clear select.bmp && break
            press z
        done
        if showing grid-after-clear select.bmp; then
            expect_highlight grid-after-clear 0 "grid after the clear"
        else
            fail "run 2: Z did not bring the grid back from the tally (grid-after-clear.png)"
        fi
    else
        xdotool keyup z
        fail "run 2: no tally 28 s into stage 0 (tally.png)"
        press Escape # from the stage to the grid; the next one quits
    fi
    press Escape
    finish

    clear="$work/clear.jsonl"
    scenes=$(scene_runs "$clear")
    [ "$scenes" = "title select game result select " ] || fail "run 2: the scenes ran as: $scenes"
    # How well the keys hit their frames, counted from the stage's first frame.
    moved=$(field "$clear" game playerY | awk '
        NR > 1 && $1 > y && !done { if (!first) first = NR - 1; to = $1 }
        NR > 1 && first && $1 <= y { done = 1 }
        { y = $1 }
        END { printf "from stage frame %s to y %s", first ? first : "none", to }')
    echo "run 2: the ship moved down $moved"
    total=$(grep '"scene":"result"' "$clear" | tail -n 1 |
        sed 's/.*"finalValues":\[\([0-9,]*\)\].*/\1/' | cut -d, -f6)
    if [ -z "$total" ]; then
        fail "run 2: stage 0 was not cleared (the ship moved $moved)"
    elif scores=$(stored_scores "$work/pref.dat"); then
        best=$(head -n 1 <<<"$scores")
        if [ "$best" != "$total" ] || [ "$total" -eq 0 ]; then
            fail "run 2: pref.dat holds $best for stage 0, the tally's total was $total"
        fi
        [ "$(tail -n +2 <<<"$scores" | sort -u)" = 0 ] ||
            fail "run 2: pref.dat changed other stages: $(tr '\n' ' ' <<<"$scores")"
    else
        fail "run 2: pref.dat is not a stored table: $(od -An -tx1 "$work/pref.dat" | head -c 300)"
    fi
    cp "$work/pref.dat" "$tmp/pref-run2.dat"
    [ ! -f "$tmp/pref-run1.dat" ] || replay clear "$tmp/pref-run1.dat"
fi

# === Run 3: the best score in its cell, and still in the file afterwards.
run="run 3"
if [ -n "$total" ] && start_game; then
    press z
    # Away from cell 0, as in run 1's picture of the empty score.
    press KP_Right
    sleep 1
    shot grid-best
    expect_scene grid-best select.bmp "grid with a best score"
    expect_highlight grid-best 1 "grid with a best score"
    number_area grid-best "$tmp/best-area.png"
    if [ -f "$tmp/grid-cell1.png" ]; then
        number_area grid-cell1 "$tmp/empty-area.png"
        [ "$(differing "$tmp/best-area.png" "$tmp/empty-area.png")" -gt 20 ] ||
            fail "run 3: stage 0's cell looks as it did with no best score (grid-best.png)"
    fi
    expected_number "$total" "$tmp/best-expected.png"
    off=$(differing "$tmp/best-area.png" "$tmp/best-expected.png")
    [ "$off" -le 4 ] || fail "run 3: stage 0's cell does not show $total ($off pixels off; grid-best.png)"
    press Escape
    finish
    cmp -s "$work/pref.dat" "$tmp/pref-run2.dat" || fail "run 3: pref.dat changed"
fi

report_checks "PASS: real_window_play: the grid by keys, a stage left and one cleared, its best score kept"
