#!/usr/bin/env bash
# What the desktop sees of the game: the desktop entry and the metainfo pass their validators,
# the manual page renders without a warning, and the real window under Xvfb carries the X11
# class that the entry's StartupWMClass names (so the menu's launcher and the running game are
# one item) and the game's 64 x 64 icon.
#
# Usage: desktop_entry.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/x_session.sh"

rings=$(realpath "$1")
run_dir=$(realpath "$2")
source_dir=$(realpath "$3")
build_dir=$(dirname "$run_dir")
for tool in desktop-file-validate appstreamcli man Xvfb xdotool xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (packages desktop-file-utils, appstream, man-db, xvfb, xdotool, x11-utils)"
        exit 77
    fi
done
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

tmp=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    stop "$game_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT


entry=$source_dir/packaging/rings.desktop
desktop-file-validate "$entry" >"$tmp/desktop.txt" 2>&1 || fail "desktop entry: $(cat "$tmp/desktop.txt")"
metainfo=$(ls "$build_dir"/packaging/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.txt" 2>&1 ||
    fail "metainfo: $(cat "$tmp/appstream.txt")"
grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo names no default screenshot"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo names no MIT licence"
MANWIDTH=200 man --warnings -l "$build_dir/packaging/rings.6" 2>"$tmp/man.err" >"$tmp/man.txt"
[ -s "$tmp/man.err" ] && fail "manual page: $(head -3 "$tmp/man.err")"
# Rendered for a terminal of 80 columns, no line runs past it.
MANWIDTH=80 man -l "$build_dir/packaging/rings.6" 2>/dev/null | awk 'length > 80 { print }' >"$tmp/wide.txt"
[ -s "$tmp/wide.txt" ] && fail "manual page lines wider than 80 columns: $(head -3 "$tmp/wide.txt")"
for section in OPTIONS CONTROLS FILES ENVIRONMENT; do
    grep -q "^$section" "$tmp/man.txt" || fail "manual page has no $section section"
done
# Every option that --help lists has its own paragraph.
options=$("$rings" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p')
[ -n "$options" ] || fail "--help lists no option"
for option in $options; do
    grep -q "^       $option\b" "$tmp/man.txt" || fail "the manual page does not document $option"
done

start_xvfb 1024x768x24 "$tmp/xvfb.log" || {
    echo "FAIL: Xvfb did not start"
    exit 1
}
mkdir "$tmp/work"
ln -s "$run_dir/bmp" "$tmp/work/bmp"
printf 'seed 1\n- x300\n' >"$tmp/work/wait.txt"
(cd "$tmp/work" && exec "$rings" --window --scale 1 --input wait.txt) 2>"$tmp/game.err" &
game_pid=$!
wait_until 20 xdotool search --pid "$game_pid" || fail "no window appeared: $(cat "$tmp/game.err")"
window=$(xdotool search --pid "$game_pid" 2>/dev/null | head -n 1)
if [ -n "$window" ]; then
    wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
    xprop -id "$window" WM_CLASS >"$tmp/class.txt"
    grep -qF "= \"$wanted\", \"$wanted\"" "$tmp/class.txt" ||
        fail "window class $(cat "$tmp/class.txt") is not StartupWMClass=$wanted"
    icon_shown() { xprop -id "$window" _NET_WM_ICON | grep -q "Icon (64 x 64)"; }
    wait_until 10 icon_shown || fail "the window shows no 64 x 64 icon: $(xprop -id "$window" _NET_WM_ICON | head -c 200)"
fi

report_checks "PASS: desktop_entry"
