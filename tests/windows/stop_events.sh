#!/usr/bin/env bash
# Ctrl+C at the console and the end of the session end a Windows run through its normal exit,
# as SIGINT does on Linux, while a script plays stage 0 and its result under Wine:
#  - Ctrl+C typed into the console: rings.exe runs in a pseudo-terminal of script(1), which
#    Wine makes the program's console; headless (the headless close) and in a window on a
#    private Xvfb (SDL's quit);
#  - a logoff (wineboot --end-session), in the window: Windows tells a program that loads
#    user32.dll through its windows, and the game's hidden window answers.
# Each run must exit 0 with nothing on standard error, its trace ending in a whole line and
# agreeing line for line with the Linux build's run stopped by SIGINT, and its best scores saved.
#
# What Wine cannot deliver, so nothing here can check it: the console closing (Wine's console
# ends its programs without CTRL_CLOSE_EVENT, whether its window is closed or its terminal hangs
# up).
#
# Usage: stop_events.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR SOURCE_DIR   (WINEPREFIX set)
set -u
source_dir=$(realpath "$3")
source "$source_dir/tests/e2e/lib/x_session.sh"
source "$source_dir/tests/e2e/lib/checks.sh"
source "$source_dir/tests/windows/lib/wine.sh"

native=$(realpath "$1")/run/rings
exe=$(realpath "$2")/run/rings.exe
for tool in wine Xvfb xdotool script; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is missing (packages wine, xvfb, xdotool, bsdutils)"
        exit 77
    }
done
export WINEDEBUG=-all
tmp=$(mktemp -d)
xvfb_pid=""
console_pid=""
cleanup() {
    stop "$console_pid"
    restart_wineserver
    stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT

start_xvfb 1024x768x24 "$tmp/xvfb.log" || { echo "FAIL: Xvfb did not start"; exit 1; }
restart_wineserver
roaming=$(unix_folder APPDATA)
[ -d "$roaming" ] || { echo "FAIL: no APPDATA in the prefix"; exit 1; }

# Stage 0 cleared (seed 0, Fire held, one step down), then the result screen held on. A
# snapshot marks the moment to stop: frame 800, past the result's first frame, headless; frame
# 100, in the stage, in the window, whose frames take 30 ms each.
printf 'seed 0\n- x2\nF\n-\nF\nF x67\nDF x10\nF x648\n- x1000000\n' >"$tmp/clear_and_stay.txt"
marked() { [ -s "$1/mark.bmp" ]; }

# The Linux build stopped by SIGINT past frame 800, in $tmp/linux.
linux=$tmp/linux
mkdir "$linux"
ln -s "$(dirname "$native")/bmp" "$linux/bmp"
(cd "$linux" && exec "$native" --headless --input "$tmp/clear_and_stay.txt" --trace t.jsonl \
    --snapshot 800:mark.bmp </dev/null >/dev/null 2>err.txt) &
linux_pid=$!
wait_until 60 marked "$linux" || fail "Linux: frame 800 never came"
kill -INT "$linux_pid"
wait "$linux_pid"
rc=$?
[ "$rc" -eq 0 ] || fail "Linux: SIGINT gave exit code $rc: $(cat "$linux/err.txt")"

# stop_run NAME HOW FRAME DIR PREF EXPECTED ARGS...: the script played by rings.exe ARGS in DIR,
# ended once frame FRAME is saved: HOW is ctrl-c (typed in a console of its own) or logoff (the
# session ended). Then the checks, the best scores read from PREF and compared with the file
# EXPECTED.
stop_run() {
    local name=$1 how=$2 frame=$3 dir=$4 pref=$5 expected=$6 command
    shift 6
    command=$(printf '%q ' cd "$dir")"&& exec wine $(printf '%q ' "$exe" "$@")"
    command+="--input $(printf '%q' "$tmp/clear_and_stay.txt") --trace t.jsonl"
    command+=" --snapshot $frame:mark.bmp >out.txt 2>err.txt"
    mkfifo "$tmp/keys"
    exec 3<>"$tmp/keys"
    if [ "$how" = ctrl-c ]; then
        script -qec "$command" /dev/null <"$tmp/keys" >"$tmp/console.txt" 2>&1 &
    else
        bash -c "$command" </dev/null &
    fi
    console_pid=$!
    wait_until 90 marked "$dir" || fail "$name: frame $frame never came: $(cat "$dir/err.txt")"
    if [ "$how" = ctrl-c ]; then
        printf '\003' >&3
    else
        wine wineboot --end-session
    fi
    wait_until 20 bash -c "! kill -0 $console_pid" || fail "$name: $how did not end the run"
    stop "$console_pid"
    wait "$console_pid"
    rc=$?
    console_pid=""
    exec 3>&-
    rm -f "$tmp/keys"
    [ "$rc" -eq 0 ] || fail "$name: exit code $rc, expected the normal exit (0): $(cat "$dir/err.txt")"
    [ -s "$dir/err.txt" ] && fail "$name: unexpected stderr: $(cat "$dir/err.txt")"
    [ "$(tail -c 1 "$dir/t.jsonl" | od -An -c | tr -d ' ')" = '\n' ] ||
        fail "$name: the trace does not end with a whole line"
    # Each run stopped at a frame of its own; up to the earlier one they traced alike.
    local shorter
    shorter=$(stat -c %s "$dir/t.jsonl" "$linux/t.jsonl" | sort -n | head -n 1)
    cmp -s -n "$shorter" "$dir/t.jsonl" "$linux/t.jsonl" ||
        fail "$name: the trace is not the Linux run's: $(cmp -n "$shorter" "$dir/t.jsonl" "$linux/t.jsonl")"
    cmp -s "$pref" "$expected" || fail "$name: $pref does not hold the best scores expected"
}

# Headless, in the classic layout: pref.dat beside the pictures, with the clear's best score.
mkdir "$tmp/headless"
cp -r "$(dirname "$exe")/bmp" "$tmp/headless/bmp"
stop_run "ctrl-c headless" ctrl-c 800 "$tmp/headless" "$tmp/headless/pref.dat" "$linux/pref.dat" \
    --headless

# In a window, from a directory without pictures, stopped in the stage: the normal exit saves
# the table in %APPDATA%\Rings, twenty scores of four bytes, all still 0 (a killed run saves
# nothing).
head -c 80 /dev/zero >"$tmp/no_scores.dat"
for how in ctrl-c logoff; do
    rm -rf "$roaming/Rings" "$tmp/window"
    mkdir "$tmp/window"
    stop_run "$how in a window" "$how" 100 "$tmp/window" "$roaming/Rings/pref.dat" \
        "$tmp/no_scores.dat" --window --scale 1
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS: windows stop events (Ctrl+C and a logoff end the runs through the normal exit)"
