#!/usr/bin/env bash
# The README's Options block is exactly what `rings --help` prints, so a player reading it sees
# the options, the controls and the places of the files the program really has, in lines that fit
# 80 columns.
#
# Usage: readme_help.sh RINGS_BINARY RUN_DIR SOURCE_DIR
set -u

rings=$(realpath "$1")
source_dir=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$rings" --help >"$work/help.txt" || {
    echo "FAIL: --help exited with $?"
    exit 1
}
# Every line fits a terminal of 80 columns.
wide=$(awk 'length > 80 { printf "%d columns: %s\n", length, $0 }' "$work/help.txt")
if [ -n "$wide" ]; then
    echo "FAIL: --help has lines wider than 80 columns:"
    echo "$wide"
    exit 1
fi
# The fenced block after the "## Options" heading.
awk '/^## Options$/ { heading = 1; next }
     heading && /^```$/ { if (inside) exit; inside = 1; next }
     inside { print }' "$source_dir/README.md" >"$work/readme.txt"
if ! diff -u "$work/readme.txt" "$work/help.txt" >"$work/diff.txt"; then
    echo "FAIL: the README's Options block is not what --help prints (README on the - side):"
    cat "$work/diff.txt"
    exit 1
fi
echo "PASS: readme_help"
