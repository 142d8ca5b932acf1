# Shared by the real-window tests: a private Xvfb, waiting, and stopping background jobs.
# Sourced, not run; ctest runs only the scripts one level up.

# Background jobs of a non-interactive shell ignore SIGINT, so everything is stopped with SIGTERM.
stop() {
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill -TERM "$1" 2>/dev/null
        wait "$1" 2>/dev/null
    fi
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
# The number is drawn at random from 100-999 rather than the lowest free one (Xvfb -displayfd):
# a test that took the number another had just given up could lose its socket to the old
# server's exit, and its later clients then found nobody there.
start_xvfb() {
    local attempt number deadline
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        number=$((100 + (RANDOM + $$ + attempt) % 900))
        [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ] || continue
        Xvfb ":$number" -screen 0 "$1" -nolisten tcp -br >"$2" 2>&1 &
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
    local try
    for try in 1 2 3; do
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
