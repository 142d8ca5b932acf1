# shellcheck shell=bash
# An installed score server on loopback, for the checks of an installed tree or package. Sourced.
# Root starts it as nobody (it refuses root), in a directory of nobody's own.

# http_get PORT PATH: prints the body of a GET from 127.0.0.1 (bash's own /dev/tcp, HTTP/1.0).
http_get() {
    exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
    printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n' "$2" "$1" >&3
    sed '1,/^\r$/d' <&3
    exec 3<&-
}

# start_board PROGRAM DIR: serves DIR/board.sqlite with one verifier on a free port of 127.0.0.1,
# logging to DIR/log; sets board_pid and board_port, or returns 1 when it did not start. DIR's
# parents must be open to nobody when run as root.
start_board() {
    local program=$1 dir=$2 as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        chown nobody:nogroup "$dir"
    fi
    for _ in 1 2 3 4 5; do
        board_port=$((20000 + RANDOM % 20000))
        "${as_user[@]}" "$program" serve --db "$dir/board.sqlite" \
            --listen "127.0.0.1:$board_port" --workers 1 2>"$dir/log" &
        board_pid=$!
        for _ in $(seq 50); do
            [ "$(http_get "$board_port" /healthz 2>/dev/null)" = ok ] && return 0
            kill -0 "$board_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$board_pid" 2>/dev/null || true
        wait "$board_pid" 2>/dev/null || true
    done
    board_pid=
    return 1
}

# stop_board: SIGTERM, and the board's exit code.
stop_board() {
    kill -TERM "$board_pid"
    local rc=0
    wait "$board_pid" || rc=$?
    board_pid=
    return "$rc"
}
