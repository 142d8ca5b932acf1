#!/usr/bin/env bash
# A bad command line or a bad input script must stop the program before anything happens: exit
# code 2, one line on standard error that names the option or the script's file and line, no
# trace, recording or snapshot file, and pref.dat left exactly as it was. --help and --version
# exit 0. A good run with the same outputs is the control that shows the checks can fail.
#
# Usage: cli_errors.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/lib/checks.sh"

require_binary "$1"
rings=$(realpath "$1")
run_dir=$(realpath "$2")
source_dir=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Should a bad line ever reach the game, it must neither need a display nor hang.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# A board named in the environment would change what --submit says.
unset RINGS_BOARD

ln -s "$run_dir/bmp" bmp
# A best-score table as the game stores it: stage 0 holds 10, whose 0x0A byte is kept as 0x0D 0x0A.
{
    printf '\r\n\000\000\000'
    for _ in $(seq 19); do printf '\001\002\003\004'; done
} >pref.dat
cp pref.dat "$work.pref"
trap 'rm -rf "$work" "$work.pref"' EXIT

printf 'seed 0\n- x2\nF\n- x3\n' >good.txt
mkdir scripts.d
mkfifo fifo
printf 'Q\n' >$'odd\nname.txt'
ln -s pref.dat link.dat
ln -s made-later.txt dangling.txt


outputs=(--trace trace.jsonl --record rec.txt --snapshot 0:shot.bmp)

listing() { find . -mindepth 1 -maxdepth 1 ! -name stdout.txt ! -name stderr.txt | sort; }

# expect_error WHAT NEEDLE ARGS...: exit 2, stderr one line starting "rings: " and holding NEEDLE.
expect_error() {
    local what=$1 needle=$2
    shift 2
    rm -f trace.jsonl rec.txt shot.bmp
    local before
    before=$(listing)
    timeout 20 "$rings" "$@" >stdout.txt 2>stderr.txt </dev/null
    local rc=$?
    local message
    message=$(cat stderr.txt)
    [ "$rc" -eq 2 ] || fail "$what: exit code $rc, expected 2 (stderr: $message)"
    if [ "$(wc -l <stderr.txt)" -ne 1 ] || [ "$(awk 'END { print NR }' stderr.txt)" -ne 1 ]; then
        fail "$what: expected exactly one line on stderr, got: $message"
    fi
    case "$message" in
    "rings: "*) ;;
    *) fail "$what: stderr does not start with 'rings: ': $message" ;;
    esac
    case "$message" in
    *"$needle"*) ;;
    *) fail "$what: stderr does not name '$needle': $message" ;;
    esac
    [ -s stdout.txt ] && fail "$what: wrote to stdout: $(cat stdout.txt)"
    for file in trace.jsonl rec.txt shot.bmp; do
        [ -e "$file" ] && fail "$what: created $file"
    done
    [ "$(listing)" = "$before" ] || fail "$what: files in the working directory changed"
    if ! cmp -s pref.dat "$work.pref"; then
        fail "$what: pref.dat changed"
        cp "$work.pref" pref.dat
    fi
}

# Bad command lines.
expect_error "unknown option" "--bogus" "${outputs[@]}" --bogus
expect_error "single-dash option" "'-h'" -h
expect_error "stray argument" "'play'" "${outputs[@]}" --headless --input good.txt play
expect_error "scale out of range" "--scale" "${outputs[@]}" --window --scale 9
expect_error "scale not a number" "--scale" --window --scale two
expect_error "proof listing with a run" "--list-proofs: cannot be combined" "${outputs[@]}" --list-proofs
expect_error "submit with a run" "--submit: takes only --board and --name" "${outputs[@]}" --submit 0
expect_error "submit to no board" "--submit: no board to send to" --submit 0
expect_error "submit with a name of markup" "--name: expected 1 to 16" --submit 0 --board http://127.0.0.1:1 --name "<b>x</b>"
expect_error "scale without window" "--scale" "${outputs[@]}" --scale 3
expect_error "headless without input" "--headless" "${outputs[@]}" --headless
expect_error "headless with window" "--window" "${outputs[@]}" --headless --window --input good.txt
expect_error "seed too large" "--seed" "${outputs[@]}" --headless --input good.txt --seed 4294967296
expect_error "seed with sign" "--seed" "${outputs[@]}" --headless --input good.txt --seed=+1
expect_error "seed missing" "--seed" --headless --input good.txt --seed
expect_error "seed twice" "--seed" "${outputs[@]}" --headless --input good.txt --seed 1 --seed 1
expect_error "input missing" "--input" "${outputs[@]}" --headless --input
expect_error "flag with a value" "--window" --window=1
expect_error "snapshot without frame" "--snapshot" --headless --input good.txt --snapshot shot.bmp
expect_error "snapshot negative frame" "--snapshot" --headless --input good.txt --snapshot -1:shot.bmp
expect_error "record over the script" "--record" --headless --input good.txt --record good.txt
expect_error "missing script" "missing.txt" "${outputs[@]}" --headless --input missing.txt
expect_error "script is a directory" "scripts.d" "${outputs[@]}" --headless --input scripts.d

# Bad scripts: each names its file and the line that breaks the grammar.
bad_script() {
    local what=$1 line=$2 text=$3
    printf '%b' "$text" >bad.txt
    expect_error "script, $what" "bad.txt:$line:" "${outputs[@]}" --headless --input bad.txt
}
bad_script "letter twice" 2 'F\nFF\n'
bad_script "count of 0" 1 'F x0\n'
bad_script "count above 1000000" 3 '# c\n\nR x1000001\n'
bad_script "count without x" 1 'F 30\n'
bad_script "unknown word" 2 '-\nfire\n'
bad_script "trailing garbage" 1 'RF x2 now\n'
bad_script "esc with an argument" 1 'esc 1\n'
bad_script "second seed" 2 'seed 1\nseed 2\n'
bad_script "seed after a frame" 2 '-\nseed 1\n'
bad_script "seed out of range" 1 'seed 4294967296\n'
bad_script "byte outside ASCII in a comment" 2 '-\n# caf\xc3\xa9\n'
bad_script "NUL byte" 1 'F\x00\n'
bad_script "CR inside a line" 1 'F\rR\n'
bad_script "CR LF then a bad line" 3 'seed 1\r\nF\r\nQ\r\n'

# Only a regular file is a script: a FIFO with no writer is refused at once, not waited on.
expect_error "script is a FIFO" "rings: fifo: not a regular file" "${outputs[@]}" --headless --input fifo
expect_error "script is a device" "rings: /dev/zero: not a regular file" "${outputs[@]}" --headless --input /dev/zero
# A name is escaped like any value, so the message stays one line.
expect_error "script name with a line end" "rings: no\x0Asuch.txt: No such file or directory" "${outputs[@]}" --headless --input $'no\nsuch.txt'
expect_error "bad script with a line end in its name" "rings: odd\x0Aname.txt:1: expected a frame record" "${outputs[@]}" --headless --input $'odd\nname.txt'

# A long script takes little memory: 64 MiB of one-frame records (after a close, so that the
# run ends at once) load within 160 MB of address space above what the program needs to start,
# and with only a little above it the load fails with one line, not a crash.
{
    printf 'close\n'
    yes $'F\n-' | head -c $((64 << 20))
} >big.txt
if bash -c 'ulimit -v 60000 && exec "$@"' limited "$rings" --version >/dev/null 2>&1; then
    (ulimit -v 220000 && exec timeout 60 "$rings" --headless --input big.txt >stdout.txt 2>stderr.txt </dev/null)
    rc=$?
    [ "$rc" -eq 0 ] || fail "64 MiB script in 220 MB: exit code $rc ($(head -c 300 stderr.txt))"
    before=$(listing)
    (ulimit -v 70000 && exec timeout 60 "$rings" "${outputs[@]}" --headless --input big.txt >stdout.txt 2>stderr.txt </dev/null)
    rc=$?
    [ "$rc" -eq 2 ] || fail "64 MiB script in 70 MB: exit code $rc, expected 2 ($(head -c 300 stderr.txt))"
    [ "$(cat stderr.txt)" = "rings: big.txt: too large for the memory left to read it" ] ||
        fail "64 MiB script in 70 MB: stderr is: $(head -c 300 stderr.txt)"
    [ "$(listing)" = "$before" ] || fail "64 MiB script in 70 MB: files in the working directory changed"
else
    echo "  the binary cannot start in 60 MB of address space (a sanitizer's shadow memory?); the memory checks are left out"
fi
rm -f big.txt

# A bad script is found before the window opens too.
printf 'F x0\n' >bad.txt
expect_error "script in a window" "bad.txt:1:" "${outputs[@]}" --window --input bad.txt

# An output on a file the run reads, or on another output, whatever the spelling: refused before
# anything is touched.
expect_error "trace over pref.dat" "--trace: same file as the best-score file" --headless --input good.txt --trace pref.dat
expect_error "sound log over the script" "--sound-log: same file as --input" --headless --input good.txt --sound-log ./good.txt
expect_error "record through a link to pref.dat" "--record: same file as the best-score file" --headless --input good.txt --record link.dat
expect_error "snapshot over pref.dat, spelled ./" "--snapshot: same file as the best-score file" --headless --input good.txt --snapshot 3:./pref.dat
expect_error "trace over the script, spelled ./" "--trace: same file as --input" --headless --input good.txt --trace ./good.txt
expect_error "record over the script, absolute" "--record: same file as --input" --headless --input good.txt --record "$work/good.txt"
expect_error "trace over the script, through ../" "--trace: same file as --input" --headless --input good.txt --trace "scripts.d/../good.txt"
expect_error "trace and record on one new file" "--trace: same file as --record" --headless --input good.txt --record new.txt --trace ./new.txt
expect_error "record through a dangling link onto the trace" "--trace: same file as --record" --headless --input good.txt --record dangling.txt --trace made-later.txt
expect_error "snapshot over the trace" "--snapshot: same file as --trace" --headless --input good.txt --trace trace.jsonl --snapshot "0:$work/trace.jsonl"
expect_error "two snapshots on one file" "--snapshot: same file as another --snapshot" --headless --input good.txt --snapshot 0:shot.bmp --snapshot 5:./shot.bmp

# Outputs that could never be written are found at start, and nothing waits on a FIFO.
expect_error "snapshot into a FIFO" "--snapshot: cannot write 'fifo': not a regular file" --headless --input good.txt --snapshot 2:fifo
expect_error "trace into a FIFO nobody reads" "--trace: cannot write 'fifo': no process is reading it" --headless --input good.txt --trace fifo
expect_error "trace into a directory" "--trace: cannot write 'scripts.d': Is a directory" --headless --input good.txt --trace scripts.d
expect_error "snapshot into a missing directory" "--snapshot: cannot write 'no/such.bmp'" --headless --input good.txt --snapshot 2:no/such.bmp
expect_error "name with a line end" "rings: --trace: cannot write 'no\x0Adir/t.jsonl': No such file or directory" --headless --input good.txt --trace $'no\ndir/t.jsonl'

# expect_failed_write WHAT NEEDLE ARGS...: the run goes through but an output could not be written
# in full: exit 3, one line on stderr naming the file and the reason, pref.dat saved as usual.
expect_failed_write() {
    local what=$1 needle=$2
    shift 2
    rm -f trace.jsonl rec.txt shot.bmp late.bmp
    timeout 60 "$rings" "$@" >stdout.txt 2>stderr.txt </dev/null
    local rc=$?
    [ "$rc" -eq 3 ] || fail "$what: exit code $rc, expected 3 (stderr: $(cat stderr.txt))"
    [ "$(wc -l <stderr.txt)" -eq 1 ] || fail "$what: expected one line on stderr, got: $(cat stderr.txt)"
    grep -q -F -e "$needle" stderr.txt || fail "$what: stderr does not say '$needle': $(cat stderr.txt)"
    cmp -s pref.dat "$work.pref" || fail "$what: pref.dat changed"
}
expect_failed_write "trace to a full device" "rings: --trace: cannot write '/dev/full': No space left on device" \
    --headless --input good.txt --trace /dev/full --record rec.txt
[ "$(head -1 rec.txt 2>/dev/null)" = "seed 0" ] || fail "trace to a full device: the recording beside it is not whole"
expect_failed_write "record to a full device" "rings: --record: cannot write '/dev/full': No space left on device" \
    --headless --input good.txt --record /dev/full --trace trace.jsonl
[ "$(wc -l <trace.jsonl)" -eq 6 ] || fail "record to a full device: the trace beside it is not whole"
expect_failed_write "sound log to a full device" "rings: --sound-log: cannot write '/dev/full': No space left on device" \
    --headless --input good.txt --sound-log /dev/full
expect_failed_write "snapshot frame never reached" "rings: --snapshot: frame 100 for 'late.bmp' was never reached (the run ended after 6 frames)" \
    --headless --input good.txt --snapshot 100:late.bmp --snapshot 1:shot.bmp
[ -e late.bmp ] && fail "snapshot frame never reached: late.bmp was made"
[ -s shot.bmp ] || fail "snapshot frame never reached: the snapshot of a frame that came is missing"
# Files may not grow past 100 blocks here, and SIGXFSZ is ignored so the write fails instead.
rm -f shot.bmp
(ulimit -f 100 && trap '' XFSZ && exec timeout 60 "$rings" --headless --input good.txt \
    --snapshot 1:shot.bmp --trace trace.jsonl >stdout.txt 2>stderr.txt </dev/null)
rc=$?
[ "$rc" -eq 3 ] || fail "snapshot past the size limit: exit code $rc, expected 3 ($(cat stderr.txt))"
[ "$(cat stderr.txt)" = "rings: --snapshot: cannot write 'shot.bmp': File too large" ] ||
    fail "snapshot past the size limit: stderr is: $(cat stderr.txt)"
[ "$(wc -l <trace.jsonl)" -eq 6 ] || fail "snapshot past the size limit: the trace is not whole"
# A trace into a pipe whose reader has gone: SIGPIPE must not end the run, the failure is said.
printf -- '- x20000\n' >long.txt
timeout 120 "$rings" --headless --input long.txt --trace /dev/stdout 2>stderr.txt </dev/null | head -c 100 >/dev/null
rc=${PIPESTATUS[0]}
[ "$rc" -eq 3 ] || fail "trace into a closed pipe: exit code $rc, expected 3 ($(cat stderr.txt))"
[ "$(cat stderr.txt)" = "rings: --trace: cannot write '/dev/stdout': Broken pipe" ] ||
    fail "trace into a closed pipe: stderr is: $(cat stderr.txt)"
cmp -s pref.dat "$work.pref" || fail "trace into a closed pipe: pref.dat changed"
timeout 20 "$rings" --help >/dev/full 2>stderr.txt </dev/null
rc=$?
[ "$rc" -ne 0 ] || fail "--help into a full device: exit code 0"
[ "$(cat stderr.txt)" = "rings: cannot write to standard output: No space left on device" ] ||
    fail "--help into a full device: stderr is: $(cat stderr.txt)"

# A run that cannot start (no display) leaves the outputs that were there as they were.
echo "an old trace" >trace.jsonl
echo "an old recording" >rec.txt
echo "an old sound log" >sound.log
rm -f shot.bmp
SDL_VIDEODRIVER=no-such-driver timeout 20 "$rings" --window --input good.txt --trace trace.jsonl \
    --record rec.txt --snapshot 0:shot.bmp --sound-log sound.log >stdout.txt 2>stderr.txt </dev/null
rc=$?
[ "$rc" -eq 1 ] || fail "failed start: exit code $rc, expected 1 ($(cat stderr.txt))"
[ "$(cat trace.jsonl)" = "an old trace" ] || fail "failed start: the old trace was changed"
[ "$(cat rec.txt)" = "an old recording" ] || fail "failed start: the old recording was changed"
[ "$(cat sound.log)" = "an old sound log" ] || fail "failed start: the old sound log was changed"
[ -e shot.bmp ] && fail "failed start: a snapshot was made"
cmp -s pref.dat "$work.pref" || fail "failed start: pref.dat changed"
rm -f trace.jsonl rec.txt sound.log

# --help and --version.
timeout 20 "$rings" --help >stdout.txt 2>stderr.txt </dev/null
rc=$?
[ "$rc" -eq 0 ] || fail "--help: exit code $rc"
[ -s stderr.txt ] && fail "--help: wrote to stderr: $(cat stderr.txt)"
for word in --window --scale --headless --input --seed --record --trace --snapshot --help --version; do
    grep -q -e "$word" stdout.txt || fail "--help does not mention $word"
done

version=$(sed -n 's/^project(rings VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
timeout 20 "$rings" --version >stdout.txt 2>stderr.txt </dev/null
rc=$?
[ "$rc" -eq 0 ] || fail "--version: exit code $rc"
[ -s stderr.txt ] && fail "--version: wrote to stderr: $(cat stderr.txt)"
[ "$(head -n1 stdout.txt)" = "rings $version" ] || fail "--version printed '$(head -n1 stdout.txt)', expected 'rings $version'"
sed -n 2p stdout.txt | grep -q '^Copyright (C) ' || fail "--version has no copyright line"
sed -n 3p stdout.txt | grep -q '^License MIT' || fail "--version has no licence line"
cmp -s pref.dat "$work.pref" || fail "--help or --version changed pref.dat"

# The control: the same outputs with a good line are created, and the run exits 0.
rm -f trace.jsonl rec.txt shot.bmp
timeout 60 "$rings" "${outputs[@]}" --headless --input good.txt >stdout.txt 2>stderr.txt </dev/null
rc=$?
[ "$rc" -eq 0 ] || fail "good run: exit code $rc (stderr: $(cat stderr.txt))"
for file in trace.jsonl rec.txt shot.bmp; do
    [ -s "$file" ] || fail "good run: no $file"
done
[ -s trace.jsonl ] && [ "$(wc -l <trace.jsonl)" -ne 6 ] && fail "good run: expected 6 trace lines"

report_checks "all command-line error checks passed"
