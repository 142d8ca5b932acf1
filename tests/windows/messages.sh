#!/usr/bin/env bash
# Bad command lines and damaged files say the same on Windows: each case runs in a fresh
# directory of its own, once with the Linux build and once with rings.exe under Wine, and the
# exit code, every line on standard output and error, and the files left (pref.dat, the trace)
# must be byte for byte the same. An --input with a name outside ASCII works alike.
#
# Usage: messages.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR SOURCE_DIR   (WINEPREFIX set)
set -u

native=$(realpath "$1")/run/rings
windows_run=$(realpath "$2")/run
command -v wine >/dev/null || { echo "SKIP: wine is missing (packages wine, wine64)"; exit 77; }
export WINEDEBUG=-all SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0

# The directory every case starts from: the pictures, a best-score table, good and bad scripts.
mkdir "$work/base"
cp -r "$windows_run/bmp" "$work/base/bmp"
{
    printf '\r\n\000\000\000'
    for _ in $(seq 19); do printf '\001\002\003\004'; done
} >"$work/base/pref.dat"
printf 'seed 0\n- x2\nF\n- x3\n' >"$work/base/good.txt"
cp "$work/base/good.txt" "$work/base/zählwerk-ünï.txt"
printf 'seed 0\n- x2\nQ\n' >"$work/base/bad.txt"
printf 'seed 1\n- x2\nF x\n' >"$work/base/badcount.txt"
mkdir "$work/base/folder"

# One row: a name, what to damage first (a shell snippet run in the directory), the arguments.
rows=(
    "unknown option||--bogus"
    "seed not a number||--seed x"
    "seed too large||--seed 4294967296"
    "scale without a window||--scale 3"
    "window and headless||--window --headless --input good.txt"
    "headless without a script||--headless"
    "missing script||--headless --input missing.txt"
    "script is a folder||--headless --input folder"
    "bad script line||--headless --input bad.txt"
    "bad repeat count||--headless --input badcount.txt"
    "trace over the script||--headless --input good.txt --trace good.txt"
    "trace over the best scores||--headless --input good.txt --trace pref.dat"
    "two snapshots in one file||--headless --input good.txt --snapshot 1:a.bmp --snapshot 2:a.bmp"
    "snapshot without a frame||--snapshot x:y.bmp"
    "volume too loud||--volume 101"
    "trace into a folder||--headless --input good.txt --trace folder"
    "trace in a missing folder||--headless --input good.txt --trace nowhere/t.jsonl"
    "a script named outside ASCII||--headless --input zählwerk-ünï.txt --trace t.jsonl"
    "short best-score file|head -c 40 pref.dat >p && mv p pref.dat|--headless --input good.txt --trace t.jsonl"
    "best scores a folder|rm pref.dat && mkdir pref.dat|--headless --input good.txt"
    "picture cut short|head -c 100 bmp/select.bmp >p && mv p bmp/select.bmp|--headless --input good.txt --trace t.jsonl"
    "picture a folder|rm bmp/press.bmp && mkdir bmp/press.bmp|--headless --input good.txt"
    "picture missing|rm bmp/ready.bmp|--headless --input good.txt"
    "version||--version"
)

run_case() {
    local dir=$1 damage=$2
    shift 2
    cp -r "$work/base" "$dir"
    (cd "$dir" && eval "$damage" && timeout 60 "$@" >stdout.txt 2>stderr.txt </dev/null
    echo $? >rc.txt)
    sed -i -E '/^[0-9a-f]{4}:(err|warn|fixme):|^wine: /d' "$dir/stderr.txt"
}

for row in "${rows[@]}"; do
    IFS='|' read -r name damage arguments <<<"$row"
    read -r -a words <<<"$arguments"
    cases=$((cases + 1))
    run_case "$work/linux-$cases" "${damage:-true}" "$native" "${words[@]}"
    run_case "$work/windows-$cases" "${damage:-true}" wine "$windows_run/rings.exe" "${words[@]}"
    if ! diff -r "$work/linux-$cases" "$work/windows-$cases" >"$work/diff.txt"; then
        echo "FAIL: $name: Windows differs from Linux:"
        head -8 "$work/diff.txt"
        failures=$((failures + 1))
    fi
done
# The table is worth something only where the cases did fail on Linux as they should.
[ "$(cat "$work/linux-1/rc.txt")" = 2 ] || { echo "FAIL: an unknown option did not exit 2"; failures=$((failures + 1)); }
[ "$(cat "$work/linux-18/rc.txt")" = 0 ] || { echo "FAIL: the script named outside ASCII did not run"; failures=$((failures + 1)); }

# --help is the same up to the places of the files, which are Windows' own, in 80 columns.
"$native" --help >"$work/help-linux.txt"
wine "$windows_run/rings.exe" --help >"$work/help-windows.txt"
sed '/^Files:/,$d' "$work/help-linux.txt" >"$work/common-linux.txt"
sed '/^Files:/,$d' "$work/help-windows.txt" >"$work/common-windows.txt"
cmp -s "$work/common-linux.txt" "$work/common-windows.txt" ||
    { echo "FAIL: --help differs before its Files section"; failures=$((failures + 1)); }
grep -qF 'Best scores: %APPDATA%\Rings\pref.dat' "$work/help-windows.txt" ||
    { echo "FAIL: --help does not say the best scores are in %APPDATA%\Rings"; failures=$((failures + 1)); }
if awk 'length > 80 { found = 1 } END { exit !found }' "$work/help-windows.txt"; then
    echo "FAIL: the Windows --help has lines wider than 80 columns"
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures of $cases case(s) differ"
    exit 1
fi
echo "PASS: windows messages ($cases cases alike)"
