# shellcheck shell=bash
# Shared by the real-window tests: a private Xvfb, waiting, and stopping background jobs.
# Sourced, not run; ctest runs only the scripts one level up.

# Background jobs of a non-interactive shell ignore SIGINT, so everything is stopped with SIGTERM.
# A program stuck in a call that never returns (an X client waiting on a server or a window
# manager that has stopped answering) never gets to act on it; after 5 s it is killed, so a
# stuck run fails in seconds instead of running into ctest's time limit.
stop() {
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill -TERM "$1" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$1" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$1" 2>/dev/null
        wait "$1" 2>/dev/null
    fi
}

# what_holds PID: one line on a program that has not shown its window: whether it still runs,
# where in the kernel it waits, and what windows it has.
what_holds() {
    if ! kill -0 "$1" 2>/dev/null; then
        echo "the program has ended"
        return
    fi
    echo "the program waits in $(cat "/proc/$1/wchan" 2>/dev/null || echo '?');" \
        "its windows: $(xdotool search --pid "$1" 2>/dev/null | tr '\n' ' ')"
}

# wait_until SECONDS COMMAND...: runs the command every 0.1 s until it succeeds or time is up.
now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }
wait_until() {
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    while :; do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# start_xvfb SCREEN LOG: a server of our own on a display number of its own, so no other window
# can take the focus. Sets xvfb_pid and exports DISPLAY; returns 1 if no server ever answers.
# The number is drawn at random from 100-999, and a server is ours only while our process still
# runs, so tests side by side never share one.
# -noreset: by default the server starts over each time its last client leaves, and a client
# that connects meanwhile is turned away. The game, started just after our probe had left, was
# then told the display did not answer (3 runs in 48 of a window test, 6 side by side on 2
# cores; none in 48 with it).
start_xvfb() {
    local attempt number deadline
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        number=$((100 + (RANDOM + $$ + attempt) % 900))
        { [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; } || continue
        Xvfb ":$number" -screen 0 "$1" -nolisten tcp -noreset -br >"$2" 2>&1 &
        xvfb_pid=$!
        DISPLAY=":$number"
        export DISPLAY
        # Ours once it answers while our process still runs; a server that lost the number to
        # another one has ended by then.
        deadline=$(($(now_ms) + 20000))
        while kill -0 "$xvfb_pid" 2>/dev/null && [ "$(now_ms)" -lt "$deadline" ]; do
            if xdotool getdisplaygeometry >/dev/null 2>&1 && kill -0 "$xvfb_pid" 2>/dev/null; then
                break 2
            fi
            sleep 0.1
        done
        stop "$xvfb_pid"
        xvfb_pid=""
    done
    [ -n "$xvfb_pid" ] || return 1
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
    # Sound goes to SDL's silent device unless a test asks for another, so a machine without
    # sound gives no "no sound" line on stderr.
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
}

# start_openbox LOG: a window manager on the display, ready once it names itself on the root
# window. Started beside other servers, openbox was once seen failing to open a display that
# answered a moment later, so it gets three tries. Sets wm_pid; returns 1 if it never comes up.
start_openbox() {
    local _
    for _ in 1 2 3; do
        openbox >"$1" 2>&1 &
        wm_pid=$!
        wait_until 5 openbox_ready && return 0
        stop "$wm_pid"
        wm_pid=""
    done
    return 1
}
openbox_ready() {
    kill -0 "$wm_pid" 2>/dev/null && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# begin_window_test NAME: the set-up every window test shares (with checks.sh sourced). tmp is
# scratch, removed at exit; shots is $RINGS_E2E_ARTIFACTS, or a directory of our own kept only
# when a check failed and something was put there, for what a failure is read from. At exit
# the script's own before_stop runs if it has one, then game_pid, wm_pid and xvfb_pid are
# stopped.
begin_window_test() {
    tmp=$(mktemp -d)
    if [ -n "${RINGS_E2E_ARTIFACTS:-}" ]; then
        shots=$RINGS_E2E_ARTIFACTS
        keep_shots=1
    else
        shots=$(mktemp -d "${TMPDIR:-/tmp}/rings-e2e-$1.XXXXXX")
        keep_shots=0
    fi
    mkdir -p "$shots"
    xvfb_pid=""
    wm_pid=""
    game_pid=""
    trap end_window_test EXIT
    trap 'exit 1' TERM INT
}
end_window_test() {
    if declare -F before_stop >/dev/null; then
        before_stop
    fi
    stop "$game_pid"
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
    if [ "$keep_shots" -eq 0 ]; then
        if [ "${failures:-0}" -ne 0 ] && [ -n "$(ls -A "$shots")" ]; then
            echo "screenshots, recordings and traces kept in $shots"
        else
            rm -rf "$shots"
        fi
    fi
}

# start_x_session SCREEN: a private Xvfb of that size (WIDTHxHEIGHTxDEPTH) with openbox on it;
# exits 1 when either does not come up.
start_x_session() {
    start_xvfb "$1" "$tmp/xvfb.log" || {
        echo "FAIL: Xvfb did not start: $(tail -n 3 "$tmp/xvfb.log" | tr '\n' ' ')"
        exit 1
    }
    start_openbox "$tmp/openbox.log" || {
        echo "FAIL: openbox did not start: $(tail -n 3 "$tmp/openbox.log" | tr '\n' ' ')"
        exit 1
    }
}
