#!/usr/bin/env bash
# Frame for frame the same on Windows: every script of the whole-run, record-and-replay and
# snapshot tables (as the unit tests leave them in RINGS_SCRIPT_DUMP), the real-window
# record-and-replay script, the browser checks' scripts and the screenshot scripts, each run
# headless by the Linux build and by rings.exe under Wine, with a trace, a recording, four
# snapshots and a sound log. Every output, pref.dat, the proofs kept in runs/, the exit code and
# the messages must be byte for byte the same.
#
# Usage: replay.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR SOURCE_DIR   (WINEPREFIX set, prefix made)
set -u

native_build=$(realpath "$1")
windows_run=$(realpath "$2")/run
source_dir=$(realpath "$3")
native=$native_build/run/rings
for needed in "$native" "$native_build/tests/rings_tests" "$windows_run/rings.exe"; do
    [ -x "$needed" ] || [ -f "$needed" ] || { echo "FAIL: $needed is missing"; exit 1; }
done
command -v wine >/dev/null || { echo "SKIP: wine is missing (packages wine, wine64)"; exit 77; }
export WINEDEBUG=-all

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts"

# The scripts.
RINGS_SCRIPT_DUMP=$work/scripts "$native_build/tests/rings_tests" \
    --gtest_filter='*WholeRun*:*RecordReplay*:*SnapshotRun*' --gtest_brief=1 >"$work/dump.log" 2>&1 || {
    echo "FAIL: the unit tests that give the scripts failed:"
    tail -20 "$work/dump.log"
    exit 1
}
sed -n "/<<'SCRIPT'$/,/^SCRIPT$/p" "$source_dir/tests/e2e/record_replay.sh" | sed '1d;$d' \
    >"$work/scripts/e2e.record_replay.txt"
for script in "$source_dir"/tests/web/scripts/*.txt "$source_dir"/scripts/screenshots/*.txt; do
    cp "$script" "$work/scripts/$(basename "$(dirname "$script")").$(basename "$script")"
done
scripts=("$work"/scripts/*.txt)
count=${#scripts[@]}
[ "$count" -ge 20 ] || { echo "FAIL: only $count scripts to replay"; exit 1; }

# One run: in a fresh classic-layout directory, every output beside it.
run_one() {
    local system=$1 script=$2 out=$3 data program
    if [ "$system" = windows ]; then
        data=$windows_run
        program=(wine "$windows_run/rings.exe")
    else
        data=$(dirname "$native")
        program=("$native")
    fi
    mkdir -p "$out/w"
    cp -r "$data/bmp" "$out/w/bmp"
    [ -d "$data/sound" ] && cp -r "$data/sound" "$out/w/sound"
    (cd "$out/w" && timeout 300 "${program[@]}" --headless --input "$script" --trace ../trace \
        --record ../record --snapshot 5:../s5.bmp --snapshot 150:../s150.bmp \
        --snapshot 700:../s700.bmp --snapshot 2500:../s2500.bmp --sound-log ../sounds \
        >../stdout 2>../stderr
    echo $? >../rc)
    [ -f "$out/w/pref.dat" ] && cp "$out/w/pref.dat" "$out/pref.dat"
    [ -d "$out/w/runs" ] && cp -r "$out/w/runs" "$out/runs"
    rm -rf "$out/w"
    # Wine's own notes (a prefix brought up to date, a driver it lacks) are not the game's.
    sed -i -E '/^[0-9a-f]{4}:(err|warn|fixme):|^wine: /d' "$out/stderr"
}
both() {
    local name
    name=$(basename "$1")
    run_one linux "$1" "$work/linux/$name"
    run_one windows "$1" "$work/windows/$name"
}
export -f run_one both
export native windows_run work
# Wine programs started side by side with no server running race to start one, and the loser
# exits 1 before the game runs: one program alone starts it, and the batch keeps it running.
wine cmd /c exit >/dev/null 2>&1 </dev/null
# shellcheck disable=SC2016 # $1 is the inner shell's: the script xargs hands it
printf '%s\0' "${scripts[@]}" | xargs -0 -P "${RINGS_REPLAY_JOBS:-2}" -I{} bash -c 'both "$1"' _ {}

failures=0
frames=0
proofs=0
for path in "${scripts[@]}"; do
    script=$(basename "$path")
    for file in trace record s5.bmp s150.bmp s700.bmp s2500.bmp sounds pref.dat rc stdout stderr; do
        a=$work/linux/$script/$file
        b=$work/windows/$script/$file
        if [ -e "$a" ] || [ -e "$b" ]; then
            cmp -s "$a" "$b" || {
                echo "FAIL: $script: $file differs under Windows"
                case $file in
                rc | stdout | stderr) diff "$a" "$b" | head -6 ;;
                esac
                failures=$((failures + 1))
            }
        fi
    done
    if ! diff -r "$work/linux/$script/runs" "$work/windows/$script/runs" >/dev/null 2>&1 &&
        [ -e "$work/linux/$script/runs" ]; then
        echo "FAIL: $script: the proofs kept in runs/ differ under Windows"
        failures=$((failures + 1))
    fi
    [ -d "$work/linux/$script/runs" ] && proofs=$((proofs + 1))
    frames=$((frames + $(wc -l <"$work/linux/$script/trace" 2>/dev/null || echo 0)))
done
if [ "$failures" -ne 0 ]; then
    echo "$failures difference(s)"
    exit 1
fi
echo "PASS: windows replay ($count scripts, $frames frames, $proofs with proofs, every output byte for byte)"
