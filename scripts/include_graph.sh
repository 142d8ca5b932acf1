#!/usr/bin/env bash
# Prints which folders of src/ include headers of which others: one line per pair,
# "from -> to: the headers included", sorted; a folder's includes of its own headers are left
# out. docs/hacking.md draws this graph; scripts/lint.sh checks that its list still matches.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../src"
for from in */; do
    from=${from%/}
    for to in */; do
        to=${to%/}
        [ "$to" = "$from" ] && continue
        headers=$(cat "$from"/*.cpp "$from"/*.h 2>/dev/null |
            sed -n "s|^#include \"$to/\([a-z_0-9]*\.h\)\".*|\1|p" | sort -u | tr '\n' ' ')
        [ -n "$headers" ] && echo "$from -> $to: ${headers% }"
    done
done
