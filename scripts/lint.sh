#!/usr/bin/env bash
# The style checks: clang-format leaves every C++ file as it is, shellcheck (with .shellcheckrc)
# finds nothing in the shell scripts, docs/hacking.md lists the include graph of src/ as it is,
# and clang-tidy (the checks in .clang-tidy) finds nothing in src/ and tools/. clang-tidy reads the compile commands of a configure-only build directory and
# runs on every core.
#
# Usage: scripts/lint.sh [FILE_REGEX]   (default: every source under src/ and tools/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$RINGS_ROOT
cd "$root"
ensure_packages "${BUILD_PACKAGES[@]}" "${LINT_PACKAGES[@]}"
lint_build=${RINGS_LINT_BUILD:-$root/build-lint}
files=${1:-"$root/(src|tools)/"}
failed=0

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
    mapfile -t scripts < <(git ls-files -- '*.sh' .ci/run)
else # an unpacked copy of the tree
    mapfile -t sources < <(find src tools tests bench fuzz web -name '*.cpp' -o -name '*.h' | sort)
    mapfile -t scripts < <(find . -name '*.sh' -not -path './build*' -o -path ./.ci/run | sort)
fi
if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "rings: clang-format would change the files above; run clang-format -i on them" >&2
    failed=1
fi
if ! shellcheck "${scripts[@]}"; then
    echo "rings: shellcheck found the faults above" >&2
    failed=1
fi

# The folder graph that docs/hacking.md lists must be the tree's.
drawn=$(awk '/<!-- include-graph -->/ { f = 1; next } f && /^```text/ { g = 1; next }
    g && /^```/ { exit } g' docs/hacking.md)
if [ "$drawn" != "$(scripts/include_graph.sh)" ]; then
    diff <(echo "$drawn") <(scripts/include_graph.sh) >&2 || true
    echo "rings: docs/hacking.md lists another include graph than scripts/include_graph.sh finds" >&2
    failed=1
fi

cmake -S . -B "$lint_build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DRINGS_BUILD_TESTS=OFF \
    -DRINGS_BUILD_BENCH=OFF >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Only the findings are shown: the counts of warnings from system headers are noise.
if ! run-clang-tidy -quiet -p "$lint_build" -j "$(nproc)" \
    -extra-arg=-Wno-unknown-warning-option "$files" 2>&1 | sed "s/\x1b\[[0-9;]*m//g" >"$log"; then
    grep -v -e '^clang-tidy' -e 'warnings\( and [0-9]* errors\?\)\? generated\.$' \
        -e '^Suppressed [0-9]* warnings' -e '^Use -header-filter' "$log" >&2 || true
    echo "rings: clang-tidy found the faults above" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "lint: clang-format, shellcheck and clang-tidy clean"
exit "$failed"
