#!/usr/bin/env bash
# Writes WEB_DIR/service-worker.js from web/service-worker.js: the list of the build's files (all
# of WEB_DIR but the worker) and its version, a hash of their names and contents and of the
# worker's own code, so that any change to the build is a new version. Run by scripts/web.sh
# once the folder is complete.
#
# Usage: web/make_service_worker.sh WEB_DIR
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: web/make_service_worker.sh WEB_DIR" >&2
    exit 2
fi
dir=$1
template=$(dirname "${BASH_SOURCE[0]}")/service-worker.js
mapfile -t files < <(cd "$dir" && find . -type f ! -path ./service-worker.js -printf '%P\n' |
    LC_ALL=C sort)
list=''
for file in "${files[@]}"; do
    if ! [[ $file =~ ^[A-Za-z0-9._/-]+$ ]]; then
        echo "rings: cannot list '$file' in the service worker" >&2
        exit 2
    fi
    list+="${list:+, }'$file'"
done
version=$({ (cd "$dir" && sha256sum -- "${files[@]}"); sha256sum <"$template"; } |
    sha256sum | cut -c1-16)
out=$dir/service-worker.js
sed "s|^const Build = .*|const Build = { version: '$version', files: [$list] };|" \
    "$template" >"$out.new" || { echo "rings: cannot write $out" >&2; exit 3; }
grep -q "version: '$version'" "$out.new"
mv "$out.new" "$out" || { echo "rings: cannot write $out" >&2; exit 3; }
