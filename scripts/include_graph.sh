#!/usr/bin/env bash
# Prints which rooms of src/ include headers of which others: a room is a folder that holds
# sources (app, platform/sdl, ...); one line per pair, "from -> to: the headers included",
# sorted; a room's includes of its own headers are left out. docs/hacking.md draws this graph;
# scripts/lint.sh checks that its list still matches.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../src"
find . -name '*.cpp' -o -name '*.h' | LC_ALL=C sort | while read -r file; do
    from=$(dirname "${file#./}")
    sed -n "s|^#include \"\([a-z_0-9/]*\)/\([a-z_0-9]*\.h\)\".*|$from \1 \2|p" "$file"
done | awk '$1 != $2' | LC_ALL=C sort -u | awk '
    { key = $1 " -> " $2 }
    key != last { if (last != "") print line; line = key ":"; last = key }
    { line = line " " $3 }
    END { if (last != "") print line }'
