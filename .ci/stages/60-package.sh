#!/usr/bin/env bash
# The release: a Release build with Debian's flags, packed as rings, rings-board and rings-data
# and checked with lintian, built again from a clone in another folder into the same bytes,
# installed with apt, played headless from an empty directory with a fresh XDG_DATA_HOME, its
# desktop entry, metainfo and manual pages checked where they were installed; the installed
# score server started on loopback as an unprivileged user, sent the installed game's proof,
# which it verifies and ranks on /board; then all removed.
set -euo pipefail
RINGS_CMAKE_ARGS=-DRINGS_WERROR=ON scripts/package.sh >/dev/null
deb=$(ls "$PWD"/build-deb/rings_*.deb)
data_deb=$(ls "$PWD"/build-deb/rings-data_*_all.deb)
board_deb=$(ls "$PWD"/build-deb/rings-board_*.deb)
echo "built $(basename "$deb"), $(basename "$board_deb") and $(basename "$data_deb")"
lintian --fail-on error "$deb" "$board_deb" "$data_deb"
for package in "$deb" "$board_deb"; do
    dpkg-deb -f "$package" Depends | grep -q "rings-data (= $(dpkg-deb -f "$package" Version))" ||
        { echo "FAIL: $(basename "$package") does not depend on its own rings-data"; exit 1; }
done
[ "$(dpkg-deb -f "$data_deb" Architecture)" = all ] || { echo "FAIL: rings-data is not for all"; exit 1; }
if dpkg-deb -c "$deb" | grep -q '/usr/share/rings/'; then
    echo "FAIL: the pictures or sounds are in rings, not rings-data"
    exit 1
fi

# Reproducible: a clone in another folder, built at another time, gives the same bytes.
again=$(mktemp -d /tmp/rings-again.XXXXXX)
git clone -q "$PWD" "$again/src"
git -C "$again/src" checkout -q "$(git rev-parse HEAD)"
RINGS_CMAKE_ARGS=-DRINGS_WERROR=ON "$again/src/scripts/package.sh" >/dev/null
for built in "$deb" "$board_deb" "$data_deb"; do
    cmp "$built" "$again/src/build-deb/$(basename "$built")" ||
        { echo "FAIL: $(basename "$built") differs when built in another folder"; exit 1; }
done
rm -rf "$again"
echo "the packages repeat byte for byte"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$data_deb" "$deb" "$board_deb" >/dev/null
work=
board_pid=
cleanup() {
    [ -z "$board_pid" ] || kill "$board_pid" 2>/dev/null || true
    [ -z "$work" ] || rm -rf "$work"
    apt-get remove -y -qq rings rings-board rings-data >/dev/null 2>&1 || true
}
trap cleanup EXIT
rings=/usr/games/rings
[ -x "$rings" ] || { echo "FAIL: $rings not installed"; exit 1; }
"$rings" --version | head -n 3

desktop-file-validate /usr/share/applications/rings.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.rings.metainfo.xml
grep -qx 'StartupWMClass=DirectDraw Windows Class' /usr/share/applications/rings.desktop
# The manual pages render without a warning from groff.
for page in /usr/share/man/man6/rings.6.gz /usr/share/man/man1/rings-board.1.gz; do
    man --warnings -l "$page" 2>man.err >/dev/null
    if [ -s man.err ]; then
        cat man.err
        exit 1
    fi
done
rm -f man.err

# From an empty directory with a fresh data home: the pictures come from /usr/share/rings and
# a stage cleared leaves its best score in $XDG_DATA_HOME/rings/pref.dat, kept by the next run
# and by a reinstall.
work=$(mktemp -d)
mkdir "$work/empty"
script=$PWD/scripts/screenshots/clear-stage-1.txt
(cd "$work/empty" && XDG_DATA_HOME=$work/xdg "$rings" --headless --input "$script" 2>"$work/err")
if [ -s "$work/err" ] || [ -n "$(ls -A "$work/empty")" ]; then
    echo "FAIL: the installed game said '$(cat "$work/err")' or left files: $(ls -A "$work/empty")"
    exit 1
fi
[ -n "$(tr -d '\000' <"$work/xdg/rings/pref.dat")" ] || { echo "FAIL: no best score saved"; exit 1; }
cp "$work/xdg/rings/pref.dat" "$work/saved"
# An upgrade: the same package with a higher version.
dpkg-deb -R "$deb" "$work/next"
sed -i 's/^Version: .*/&+1/' "$work/next/DEBIAN/control"
dpkg-deb -b --root-owner-group "$work/next" "$work/rings_next.deb" >/dev/null
apt-get install -y -qq "$work/rings_next.deb" >/dev/null
dpkg-query -W -f='${Version}\n' rings | grep -q '+1$' || { echo "FAIL: no upgrade"; exit 1; }
printf 'seed 1\n- x50\n' >"$work/short.txt"
(cd "$work/empty" && XDG_DATA_HOME=$work/xdg "$rings" --headless --input "$work/short.txt")
cmp "$work/saved" "$work/xdg/rings/pref.dat"
echo "best score kept across runs and an upgrade"

# The installed score server refuses root in one line, then serves as nobody on loopback; the
# installed game sends it the proof of the clear above, which its replay must rank first.
board=/usr/bin/rings-board
[ -x /usr/libexec/rings/rings-verify ] || { echo "FAIL: rings-verify not installed"; exit 1; }
if timeout 10 "$board" serve --db "$work/root.sqlite" 2>"$work/err" || [ "$(wc -l <"$work/err")" -ne 1 ]; then
    echo "FAIL: the board ran as root or said more than one line: $(cat "$work/err")"
    exit 1
fi
source tests/e2e/lib/board.sh
mkdir "$work/board"
chmod 755 "$work"
start_board "$board" "$work/board" ||
    { echo "FAIL: the board did not start: $(cat "$work/board/log")"; exit 1; }
(cd "$work/empty" && XDG_DATA_HOME=$work/xdg HOME=$work/xdg "$rings" --submit 0 \
    --board "http://127.0.0.1:$board_port" --name Packaged >"$work/sent")
grep -q '^Run [0-9]*: verified, 391987 points, rank 1 on stage 0$' "$work/sent" ||
    { echo "FAIL: the proof was not ranked: $(cat "$work/sent")"; exit 1; }
http_get "$board_port" /board | grep -q 'Packaged <span class="tag">#1<' ||
    { echo "FAIL: /board does not show the run: $(cat "$work/board/log")"; exit 1; }
stop_board || { echo "FAIL: the board did not stop with 0 on SIGTERM"; exit 1; }
echo "the installed board verified and ranked the installed game's proof"

apt-get remove -y -qq rings rings-board rings-data >/dev/null
for gone in "$rings" "$board" /usr/libexec/rings /usr/share/rings \
    /usr/share/applications/rings.desktop; do
    [ ! -e "$gone" ] || { echo "FAIL: $gone left after removal"; exit 1; }
done
echo "removed cleanly"
