#!/usr/bin/env bash
# --submit from Windows: rings.exe under Wine sends the proofs it keeps to a real board (the
# Linux rings-board on SQLite, on 127.0.0.1) and says what the Linux build says. Each build has a
# board of its own, started fresh, and its own directory; every case is run by both, and the
# exit code, standard output and error must be byte for byte the same:
#  - a proof of stage 0 (kept by the build's own headless clear) verified and ranked, the player
#    named, then again as the same player by the token kept in board.json (RINGS_BOARD, no name);
#  - an edited proof rejected, no board listening, a URL that is not one, no name for a new
#    player.
# Then the Windows side alone: an https board is refused in one line (this build has no TLS),
# and from outside the classic layout the token is kept in %APPDATA%\Rings\board.json.
#
# Usage: submit.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR SOURCE_DIR   (WINEPREFIX set)
set -u
source_dir=$(realpath "$3")
source "$source_dir/tests/e2e/lib/x_session.sh"
source "$source_dir/tests/e2e/lib/checks.sh"
source "$source_dir/tests/windows/lib/wine.sh"

native_run=$(realpath "$1")/run
exe=$(realpath "$2")/run/rings.exe
command -v wine >/dev/null || { echo "SKIP: wine is missing (packages wine, wine64)"; exit 77; }
export WINEDEBUG=-all SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
chmod 755 "$work" # the board's user reaches its directory
boards=()
cleanup() {
    local pid
    for pid in "${boards[@]}"; do
        stop "$pid"
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The board refuses to run as root; root runs it as nobody.
as_board_user=()
if [ "$(id -u)" = 0 ]; then
    as_board_user=(setpriv --reuid nobody --regid nogroup --clear-groups)
fi
answers() { (exec 4<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# start_board NAME: a board in $work/NAME on a free port of 127.0.0.1; sets port.
start_board() {
    local dir=$work/$1 attempt
    mkdir "$dir"
    chmod 777 "$dir"
    for attempt in 1 2 3 4 5; do
        port=$((20000 + (RANDOM + attempt * 7919) % 40000))
        answers "$port" && continue
        "${as_board_user[@]}" "$native_run/rings-board" serve --db "$dir/board.sqlite" \
            --listen "127.0.0.1:$port" --workers 1 --submit-limit 0 >"$dir/log.txt" 2>&1 &
        boards+=($!)
        wait_until 10 answers "$port" && return 0
    done
    echo "FAIL: the board did not come up: $(cat "$dir/log.txt")"
    exit 1
}

# player NAME RINGS...: a directory holding the game's pictures (the classic layout), where
# RINGS has cleared stage 0 headless and so keeps its proof.
player() {
    local dir=$work/$1
    shift
    mkdir "$dir"
    cp -r "$native_run/bmp" "$dir/bmp"
    (cd "$dir" && "$@" --headless --input "$source_dir/scripts/screenshots/clear-stage-1.txt" \
        >/dev/null 2>&1) || fail "$1: the clear of stage 0 failed"
    [ -s "$dir/runs/stage-00.txt" ] || fail "$dir keeps no proof of stage 0"
}

# submit SIDE CASE PREPARE ARGS...: --submit ARGS from the side's player directory after the
# shell snippet PREPARE; the board's URL is $board, and $SIDE/CASE.txt the outcome.
submit() {
    local side=$1 case=$2 prepare=$3 runner
    shift 3
    runner=("$native_run/rings")
    [ "$side" = windows ] && runner=(wine "$exe")
    (cd "$work/$side" && eval "$prepare" && RINGS_BOARD=${env_board:-} timeout 90 "${runner[@]}" \
        --submit "$@" >out.txt 2>err.txt </dev/null
    echo "exit $?" >rc.txt)
    sed -i -E '/^[0-9a-f]{4}:(err|warn|fixme):|^wine: /d' "$work/$side/err.txt"
    cat "$work/$side/rc.txt" "$work/$side/out.txt" "$work/$side/err.txt" >"$work/$side/$case.txt"
}

# Both sides, each against its own board at the same place in its life.
start_board linux-board
linux_board=http://127.0.0.1:$port
start_board windows-board
windows_board=http://127.0.0.1:$port
player linux "$native_run/rings"
player windows wine "$exe"
cmp -s "$work/linux/runs/stage-00.txt" "$work/windows/runs/stage-00.txt" ||
    fail "the two builds keep different proofs of the same clear"

edit_claim='cp runs/stage-00.txt kept.txt && sed -i "1s/best 391987/best 391988/" runs/stage-00.txt'
restore='mv kept.txt runs/stage-00.txt'
# One row: a name, the shell snippet run first, the arguments (BOARD stands for the side's board).
rows=(
    "sent and verified||0 --board BOARD --name Tester"
    "again by the kept token|env_board=BOARD|0"
    "an edited proof|$edit_claim|0 --board BOARD"
    "no board listening|$restore|0 --board http://127.0.0.1:1 --name Tester"
    "not a URL||0 --board 127.0.0.1:8080 --name Tester"
    "a new player without a name|rm board.json|0 --board BOARD"
)
for row in "${rows[@]}"; do
    IFS='|' read -r name prepare arguments <<<"$row"
    for side in linux windows; do
        board_var=${side}_board
        read -r -a words <<<"${arguments//BOARD/${!board_var}}"
        env_board=""
        submit "$side" "$name" "${prepare//BOARD/${!board_var}}" "${words[@]}"
    done
    # The boards' ports differ; nothing else may.
    sed -i "s|$linux_board|BOARD|g" "$work/linux/$name.txt"
    sed -i "s|$windows_board|BOARD|g" "$work/windows/$name.txt"
    if ! diff "$work/linux/$name.txt" "$work/windows/$name.txt" >"$work/diff.txt"; then
        echo "FAIL: $name: Windows differs from Linux:"
        head -8 "$work/diff.txt"
        failures=$((failures + 1))
    fi
done
grep -q '^Run 1: verified, 391987 points, rank 1 on stage 0$' "$work/windows/sent and verified.txt" ||
    fail "the first proof was not verified: $(cat "$work/windows/sent and verified.txt")"
grep -q '^Run 2: verified' "$work/windows/again by the kept token.txt" ||
    fail "the second proof was not verified: $(cat "$work/windows/again by the kept token.txt")"

# An https board: refused in one line, as a board the program cannot reach, after the line
# saying what is sent.
https_board=${windows_board/http:/https:}
submit windows https true 0 --board "$https_board" --name Tester
expected="exit 3
Sending the proof of stage 0 (best 391987 in 935 frames) to $https_board
rings: --submit: cannot reach the board at $https_board: this build sends only to http:// boards"
[ "$(cat "$work/windows/https.txt")" = "$expected" ] ||
    fail "https: $(cat "$work/windows/https.txt")"

# Outside the classic layout: the proof and the token are in %APPDATA%\Rings.
roaming=$(unix_folder APPDATA)
rm -rf "$roaming/Rings"
mkdir -p "$work/elsewhere" "$roaming/Rings/runs"
cp "$work/windows/runs/stage-00.txt" "$work/windows/runs/stage-00.pref.dat" "$roaming/Rings/runs/"
(cd "$work/elsewhere" && timeout 90 wine "$exe" --submit 0 --board "$windows_board" \
    --name Roamer >out.txt 2>err.txt </dev/null) ||
    fail "from APPDATA: $(cat "$work/elsewhere/out.txt" "$work/elsewhere/err.txt")"
grep -q '"name": "Roamer"' "$roaming/Rings/board.json" 2>/dev/null ||
    fail "the token is not kept in %APPDATA%\\Rings\\board.json"
left=$(find "$work/elsewhere" -mindepth 1 -not -name out.txt -not -name err.txt)
[ -z "$left" ] || fail "files left where it ran: $left"
rm -rf "$roaming/Rings"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS: windows submit (${#rows[@]} cases as on Linux, https refused, the token in APPDATA)"
