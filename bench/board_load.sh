#!/usr/bin/env bash
# The board under load on loopback, bounded in time: 100 000 verified runs stored, then wrk
# reads stage boards and submits runs at once; then verifications per second, and per
# core-second of the verifiers' processor time, with 1, 2 and 4 verifier processes working
# through the submitted runs; the host's steal time over each store's run. For SQLite,
# PostgreSQL or both.
#
# Usage: bench/board_load.sh [sqlite|postgres|both] [SECONDS]   (default: both, 10)
# BOARD_LOAD_KEEP=1 keeps the working directory (the logs, the databases) for a look after.
# Needs wrk, sqlite3 and PostgreSQL 15; as root, the board and PostgreSQL run as nobody.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RINGS_BUILD:-$root/build}
kinds=${1:-both}
seconds=${2:-10}
pg=/usr/lib/postgresql/15/bin
board=$build/run/rings-board
for tool in wrk sqlite3 "$pg/initdb" "$board"; do
    command -v "$tool" >/dev/null || { echo "board_load: $tool is missing" >&2; exit 1; }
done
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
work=$(mktemp -d /tmp/board-load.XXXXXX)
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -d "$work/pg" ] && "${as_user[@]}" "$pg/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null 2>&1
    if [ -n "${BOARD_LOAD_KEEP:-}" ]; then
        echo "board_load: kept $work (board.log: one line a request)" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# A real run to submit: the game clears stage 1 headless and records it.
(cd "$work" && XDG_DATA_HOME=$work "$build/run/rings" --headless \
    --input "$root/scripts/screenshots/clear-stage-1.txt" --record rec.txt --trace trace.jsonl)
score=$(grep '"scene":"result"' "$work/trace.jsonl" | sed 's/.*"finalValues":\[\([0-9,]*\)\].*/\1/' |
    cut -d, -f6 | sort -n | tail -1)
recording=$(sed 's/$/\\n/' "$work/rec.txt" | tr -d '\n')
cat >"$work/submit.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = [[{"player":{"name":"Load"},"stage":0,"score":$score,"recording":"$recording"}]]
LUA
# About 1 000 reads a second: 4 connections, each waiting 2 ms after every answer (wrk's own
# pauses come on top, so the rate it reaches is printed).
echo 'function delay() return 2 end' >"$work/paced.lua"

# 100 000 players with one verified run each, spread over the 20 stages. ANALYZE gives the
# planner the statistics a board that grew to this size would have from autovacuum; right after
# a bulk load PostgreSQL has none and joins every player to read one page (tens of ms).
seed_sql() {
    local series=$1
    cat <<SQL
INSERT INTO players (id, name, token_hash, created) SELECT i, 'p' || i, 'x', 0 FROM $series;
INSERT INTO runs (id, player, stage, claimed, recording, state, score, frames, submitted, verified)
  SELECT i, i, i % 20, (i * 7919) % 1000000, 'seed 1', 'verified', (i * 7919) % 1000000, 1000, 0, i
  FROM $series;
INSERT INTO bests SELECT stage, player, id, score, frames, verified FROM runs;
ANALYZE;
SQL
}

start_board() { # DB WORKERS
    local port=$((20000 + RANDOM % 20000))
    "${as_user[@]}" env TMPDIR="$work" "$board" serve --db "$1" --listen "127.0.0.1:$port" \
        --workers "$2" --submit-limit 0 --read-limit 0 2>>"$work/board.log" &
    pids+=($!)
    board_pid=$!
    board_url=http://127.0.0.1:$port
    for _ in $(seq 100); do
        wrk -t1 -c1 -d1s "$board_url/healthz" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "board_load: the board did not start" >&2
    exit 1
}

# The share of the host's processor time the hypervisor took, from /proc/stat's "cpu" line.
ticks() { awk '$1 == "cpu" { print $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }
steal_since() { # "STEAL TOTAL" read before
    local before_steal before_total now_steal now_total
    read -r before_steal before_total <<<"$1"
    read -r now_steal now_total <<<"$(ticks)"
    awk -v s=$((now_steal - before_steal)) -v t=$((now_total - before_total)) \
        'BEGIN { printf "%.1f", t ? 100 * s / t : -1 }'
}

# Processor ticks of a process and of the children it waited for (its replays).
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$1/stat"; }

stats() { "${as_user[@]}" "$board" admin --db "$1" stats; }
count() { # STATS_JSON KEY
    local rest=${1#*\""$2"\":}
    echo "${rest%%[!0-9]*}"
}

measure() { # KIND DB
    local kind=$1 db=$2
    echo "== $kind"
    local started_ticks
    started_ticks=$(ticks)
    start_board "$db" 0
    kill "$board_pid"
    wait "$board_pid" || true
    if [ "$kind" = sqlite ]; then
        seed_sql "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT i FROM n)" |
            "${as_user[@]}" sqlite3 "$db"
    else
        { seed_sql "generate_series(1, 100000) AS i"
          echo "SELECT setval(pg_get_serial_sequence('players', 'id'), 100000);"
          echo "SELECT setval(pg_get_serial_sequence('runs', 'id'), 100000);"; } |
            "${as_user[@]}" "$pg/psql" -q -h "$work" -p "$pg_port" -U board board >/dev/null
    fi
    start_board "$db" 0
    echo "-- stage boards read and runs submitted at once for $seconds s (stored: 100 000 runs)"
    wrk -t2 -c8 -d"${seconds}s" --latency "$board_url/api/stages/7/board" >"$work/reads" &
    local reader=$!
    wrk -t2 -c8 -d"${seconds}s" --latency -s "$work/submit.lua" "$board_url/api/runs" >"$work/submits"
    wait "$reader"
    for what in reads submits; do
        echo "$what: $(grep 'Requests/sec' "$work/$what" | tr -s ' ') $(grep -E '^ +(50|99)%' "$work/$what" | tr -s ' ' | tr '\n' ' ')"
        grep 'Non-2xx' "$work/$what" || true
    done
    echo "-- reads alone, paced to about 1 000 a second"
    wrk -t2 -c4 -d"${seconds}s" --latency -s "$work/paced.lua" "$board_url/api/stages/7/board" >"$work/reads"
    echo "reads: $(grep 'Requests/sec' "$work/reads" | tr -s ' ') $(grep -E '^ +(50|99)%' "$work/reads" | tr -s ' ' | tr '\n' ' ')"
    kill "$board_pid"
    wait "$board_pid" || true
    echo "-- verifications of the submitted runs, $seconds s for each count of work processes"
    local hz one=0
    hz=$(getconf CLK_TCK)
    for workers in 1 2 4; do
        local before after ticks=0 pid
        before=$(count "$(stats "$db")" pending)
        local started=()
        for _ in $(seq "$workers"); do
            "${as_user[@]}" env TMPDIR="$work" "$board" work --db "$db" --workers 1 2>>"$work/work.log" &
            started+=($!)
            pids+=($!)
        done
        sleep "$seconds"
        for pid in "${started[@]}"; do ticks=$((ticks + $(cpu_ticks "$pid"))); done
        kill "${started[@]}"
        wait "${started[@]}" 2>/dev/null || true
        after=$(count "$(stats "$db")" pending)
        local done_=$((before - after))
        [ "$workers" -eq 1 ] && one=$done_
        awk -v w="$workers" -v n="$done_" -v s="$seconds" -v t="$ticks" -v hz="$hz" -v one="$one" \
            'BEGIN { printf "%d work processes: %.1f verifications/s (%d in %d s), %.1f per core-second of the verifiers and their replays, %.2f x one process\n",
                     w, n / s, n, s, t ? n * hz / t : 0, one ? n / one : 0 }'
    done
    echo "host steal time over the $kind run: $(steal_since "$started_ticks") %"
}

if [ "$kinds" = sqlite ] || [ "$kinds" = both ]; then
    measure sqlite "$work/board.sqlite"
fi
if [ "$kinds" = postgres ] || [ "$kinds" = both ]; then
    pg_port=$((40000 + RANDOM % 20000))
    "${as_user[@]}" "$pg/initdb" -D "$work/pg" -U board --auth=trust -E UTF8 --locale=C >/dev/null
    "${as_user[@]}" "$pg/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w \
        -o "-c listen_addresses='' -c unix_socket_directories='$work' -p $pg_port -c max_connections=200" start >/dev/null
    "${as_user[@]}" "$pg/createdb" -h "$work" -p "$pg_port" -U board board
    measure postgres "postgresql://board@/board?host=$work&port=$pg_port"
fi
