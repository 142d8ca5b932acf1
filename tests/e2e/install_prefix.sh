#!/usr/bin/env bash
# An installed game runs from anywhere: `cmake --install` into a prefix, the prefix moved
# elsewhere, the game started from an empty directory finds its pictures in the moved prefix
# and keeps its best scores in $XDG_DATA_HOME/rings (made with mode 0700), and draws the same
# frames as a run in the build tree; its icons are compressed PNGs a real decoder reads. The
# installed score server verifies and ranks the game's proof. A
# working directory holding the pictures keeps the classic layout, an empty bmp/ does not; a program with no pictures anywhere says so in one line and still runs; with no usable home
# it says so and saves nothing.
#
# Usage: install_prefix.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"

rings=$(realpath "$1")
run_dir=$(realpath "$2")
source_dir=$(realpath "$3")
build_dir=$(dirname "$run_dir")
if ! command -v convert >/dev/null; then
    echo "SKIP: convert is missing (package imagemagick)"
    exit 77
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    echo "FAIL: no build tree around $run_dir"
    exit 1
fi

work=$(mktemp -d)
board_pid=
trap '[ -z "$board_pid" ] || kill "$board_pid"; rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset XDG_DATA_HOME


clear_script=$source_dir/scripts/screenshots/clear-stage-1.txt
printf 'seed 3\n- x2\nF x1\n- x40\n' >"$work/short.txt"

# The reference: the build tree's binary in the classic layout.
mkdir "$work/classic"
ln -s "$run_dir/bmp" "$work/classic/bmp"
(cd "$work/classic" && HOME=$work/home-classic timeout 60 "$rings" --headless \
    --input "$clear_script" --snapshot 300:shot.bmp --trace trace.jsonl 2>stderr.txt)
rc=$?
[ "$rc" -eq 0 ] || fail "classic run: exit code $rc ($(cat "$work/classic/stderr.txt"))"
[ -n "$(tr -d '\000' <"$work/classic/pref.dat")" ] ||
    fail "classic run: no best score in pref.dat in the working directory"
[ -e "$work/home-classic" ] && fail "classic run: touched the home directory"

# Install, then move the prefix: nothing may depend on where it was installed.
if ! cmake --install "$build_dir" --prefix "$work/first" >"$work/install.log" 2>&1; then
    fail "cmake --install failed: $(tail -3 "$work/install.log")"
fi
mv "$work/first" "$work/moved"
prefix=$work/moved
for file in bin/rings share/applications/rings.desktop \
    share/icons/hicolor/scalable/apps/rings.svg share/icons/hicolor/48x48/apps/rings.png \
    share/icons/hicolor/256x256/apps/rings.png share/man/man6/rings.6 \
    share/doc/rings/LICENSE share/doc/rings/README.md; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done
[ -n "$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null)" ] || fail "no metainfo installed"
bitmaps=$(find "$prefix/share/rings/bmp" -maxdepth 1 -name '*.bmp' 2>/dev/null | wc -l)
[ "$bitmaps" -eq 37 ] || fail "installed $bitmaps bitmaps, expected 37"
[ -e "$prefix/share/rings/bmp/.stamp" ] && fail "the build's stamp file was installed"
sounds_built=$(find "$run_dir/sound" -maxdepth 1 -name '*.wav' 2>/dev/null | wc -l)
sounds=$(find "$prefix/share/rings/sound" -maxdepth 1 -name '*.wav' 2>/dev/null | wc -l)
[ "$sounds" -eq "$sounds_built" ] || fail "installed $sounds sounds of the $sounds_built built"
for size in 48 256; do
    # The PNG signature, then IHDR with the width and the height as big-endian 32-bit numbers.
    header=$(od -A n -t x1 -N 24 "$prefix/share/icons/hicolor/${size}x${size}/apps/rings.png" | tr -d ' \n')
    [ "$header" = "89504e470d0a1a0a0000000d49484452$(printf '%08x%08x' "$size" "$size")" ] ||
        fail "the ${size}x${size} icon is not a $size-pixel PNG"
    # Compressed, and still a picture a real decoder reads without a complaint: every pixel there.
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/rings.png
    [ "$(stat -c %s "$png")" -le $((size * size * 2)) ] ||
        fail "the ${size}x${size} icon takes $(stat -c %s "$png") bytes, more than half of its 4 bytes a pixel"
    decoded=$(convert "$png" rgba:- 2>"$work/png.err" | wc -c)
    if [ "$decoded" -ne $((size * size * 4)) ] || [ -s "$work/png.err" ]; then
        fail "the ${size}x${size} icon decodes to $decoded bytes: $(cat "$work/png.err")"
    fi
done

# From an empty directory, with a fresh data home.
mkdir "$work/empty" "$work/xdg"
(cd "$work/empty" && XDG_DATA_HOME=$work/xdg HOME=$work/nohome timeout 60 "$prefix/bin/rings" \
    --headless --input "$clear_script" --snapshot 300:"$work/moved-shot.bmp" \
    --trace "$work/moved-trace.jsonl" 2>"$work/moved-stderr.txt")
rc=$?
[ "$rc" -eq 0 ] || fail "installed run: exit code $rc"
[ -s "$work/moved-stderr.txt" ] && fail "installed run said: $(head -3 "$work/moved-stderr.txt")"
cmp -s "$work/classic/shot.bmp" "$work/moved-shot.bmp" || fail "installed run drew another frame"
cmp -s "$work/classic/trace.jsonl" "$work/moved-trace.jsonl" || fail "installed run traced otherwise"
cmp -s "$work/classic/pref.dat" "$work/xdg/rings/pref.dat" ||
    fail "installed run: best scores not in \$XDG_DATA_HOME/rings/pref.dat"
[ "$(stat -c %a "$work/xdg/rings" 2>/dev/null)" = 700 ] || fail "data directory not made with mode 0700"
[ -z "$(ls -A "$work/empty")" ] || fail "installed run left files in the working directory: $(ls -A "$work/empty")"
[ -e "$work/nohome" ] && fail "installed run touched HOME although XDG_DATA_HOME was set"

# An empty folder named bmp is not the game's pictures: the run still plays the installed ones
# and keeps its best scores in the data home, writing nothing beside that folder.
mkdir -p "$work/decoy/bmp" "$work/xdg-decoy"
(cd "$work/decoy" && XDG_DATA_HOME=$work/xdg-decoy timeout 60 "$prefix/bin/rings" \
    --headless --input "$clear_script" --snapshot 300:"$work/decoy-shot.bmp" 2>"$work/decoy.txt")
rc=$?
[ "$rc" -eq 0 ] || fail "beside an empty bmp/: exit code $rc"
[ -s "$work/decoy.txt" ] && fail "beside an empty bmp/ the run said: $(head -3 "$work/decoy.txt")"
cmp -s "$work/classic/shot.bmp" "$work/decoy-shot.bmp" || fail "beside an empty bmp/ the run drew another frame"
cmp -s "$work/classic/pref.dat" "$work/xdg-decoy/rings/pref.dat" ||
    fail "beside an empty bmp/ the best scores did not go to \$XDG_DATA_HOME/rings/pref.dat"
if [ "$(ls -A "$work/decoy")" != bmp ] || [ -n "$(ls -A "$work/decoy/bmp")" ]; then
    fail "beside an empty bmp/ the run left files: $(ls -AR "$work/decoy")"
fi

# The next run reads the table back before it writes it again.
(cd "$work/empty" && XDG_DATA_HOME=$work/xdg timeout 60 "$prefix/bin/rings" --headless \
    --input "$work/short.txt" 2>/dev/null)
cmp -s "$work/classic/pref.dat" "$work/xdg/rings/pref.dat" || fail "best scores lost by the next run"

# The score server installed beside the game, from the moved prefix: it finds its replay program
# in libexec/rings and the prefix's pictures, and verifies and ranks the proof of the clear above.
for file in bin/rings-board libexec/rings/rings-verify share/man/man1/rings-board.1 \
    share/doc/rings-board/copyright; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done
source "$(dirname "$0")/lib/board.sh"
chmod 755 "$work"
mkdir "$work/board"
if start_board "$prefix/bin/rings-board" "$work/board"; then
    (cd "$work/empty" && XDG_DATA_HOME=$work/xdg timeout 60 "$prefix/bin/rings" --submit 0 \
        --board "http://127.0.0.1:$board_port" --name Installed >"$work/sent" 2>&1)
    grep -q '^Run 1: verified, 391987 points, rank 1 on stage 0$' "$work/sent" ||
        fail "the installed board did not rank the proof: $(cat "$work/sent") $(tail -3 "$work/board/log")"
    stop_board || fail "the installed board did not stop with 0 on SIGTERM"
    rm -f "$work/xdg/rings/board.json"
else
    fail "the installed board did not start: $(cat "$work/board/log")"
fi

# The pictures really come from the moved prefix: take one away and the run names its path.
rm "$prefix/share/rings/bmp/press.bmp"
(cd "$work/empty" && XDG_DATA_HOME=$work/xdg timeout 60 "$prefix/bin/rings" --headless \
    --input "$work/short.txt" 2>"$work/missing.txt")
grep -q "cannot load $prefix/share/rings/bmp/press.bmp" "$work/missing.txt" ||
    fail "a missing picture of the moved prefix is not named: $(cat "$work/missing.txt")"
cp "$run_dir/bmp/press.bmp" "$prefix/share/rings/bmp/press.bmp"

# A relative XDG_DATA_HOME is ignored: the default under HOME is used, each new level 0700.
mkdir "$work/home"
(cd "$work/empty" && XDG_DATA_HOME=relative HOME=$work/home timeout 60 "$prefix/bin/rings" \
    --headless --input "$work/short.txt" 2>/dev/null)
[ -s "$work/home/.local/share/rings/pref.dat" ] || fail "no pref.dat under HOME/.local/share/rings"
for level in .local .local/share .local/share/rings; do
    [ "$(stat -c %a "$work/home/$level" 2>/dev/null)" = 700 ] || fail "$level not made with mode 0700"
done
[ -e "$work/empty/relative" ] && fail "a relative XDG_DATA_HOME was used"

# No usable home: one line, no file anywhere, and the exit code of a save that failed.
(cd "$work/empty" && env -u HOME -u XDG_DATA_HOME timeout 60 "$prefix/bin/rings" --headless \
    --input "$work/short.txt" 2>"$work/nohome.txt")
rc=$?
[ "$rc" -eq 3 ] || fail "no home: exit code $rc, expected 3"
{ [ "$(wc -l <"$work/nohome.txt")" -eq 1 ] && grep -q "^rings: best scores not saved" "$work/nohome.txt"; } ||
    fail "no home: expected one line, got: $(cat "$work/nohome.txt")"
[ -z "$(ls -A "$work/empty")" ] || fail "no home: files left in the working directory"

# The program alone, with no pictures anywhere: one line naming the places, and it still runs.
built_in=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build_dir/CMakeCache.txt")/share/rings
mkdir -p "$work/lonely/bin"
cp "$prefix/bin/rings" "$work/lonely/bin/rings"
(cd "$work/empty" && XDG_DATA_HOME=$work/xdg timeout 60 "$work/lonely/bin/rings" --headless \
    --input "$work/short.txt" --trace "$work/lonely-trace.jsonl" 2>"$work/lonely.txt")
rc=$?
[ "$rc" -eq 0 ] || fail "no pictures: exit code $rc"
[ -s "$work/lonely-trace.jsonl" ] || fail "no pictures: the run did not go on"
if [ -d "$built_in/bmp" ]; then
    echo "note: $built_in/bmp exists here, so the lonely program found pictures there"
    [ -s "$work/lonely.txt" ] && fail "no pictures beside it but some in $built_in: $(cat "$work/lonely.txt")"
else
    expected="rings: no bitmaps in ./bmp, $work/lonely/bin/bmp, $work/lonely/share/rings/bmp or $built_in/bmp; playing without pictures"
    [ "$(cat "$work/lonely.txt")" = "$expected" ] ||
        fail "no pictures: expected the one line '$expected', got: $(cat "$work/lonely.txt")"
fi

# Run from another directory by a relative path, the build tree's binary finds bmp/ beside it.
(cd "$work/empty" && XDG_DATA_HOME=$work/xdg2 timeout 60 "$(realpath --relative-to="$work/empty" "$rings")" \
    --headless --input "$work/short.txt" 2>"$work/tree.txt")
[ -s "$work/tree.txt" ] && fail "build tree's binary from elsewhere said: $(head -3 "$work/tree.txt")"

report_checks "PASS: install_prefix"
