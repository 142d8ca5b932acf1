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

# start_xvfb SCREEN LOG: a server of our own on a display number it picks, so no other window
# can take the focus. Sets xvfb_pid and exports DISPLAY; returns 1 if the server never answers.
start_xvfb() {
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -br 3>"$number_file" >"$2" 2>&1 &
    xvfb_pid=$!
    if ! wait_until 20 test -s "$number_file"; then
        rm -f "$number_file"
        return 1
    fi
    DISPLAY=":$(head -n 1 "$number_file")"
    export DISPLAY
    rm -f "$number_file"
    # The number comes before the server takes clients when several start at once: wait for it.
    wait_until 20 xdotool getdisplaygeometry || return 1
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
    # Sound goes to SDL's silent device unless a test asks for another, so a machine without
    # sound gives no "no sound" line on stderr.
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
}
