#!/usr/bin/env bash
# The release: a Release build with Debian's flags, packed as rings and rings-data and checked
# with lintian, built again from a clone in another folder into the same bytes, installed with
# apt, played headless from an empty directory with a fresh XDG_DATA_HOME, its desktop entry,
# metainfo and manual page checked where they were installed, then removed.
set -euo pipefail
RINGS_CMAKE_ARGS=-DRINGS_WERROR=ON scripts/package.sh >/dev/null
deb=$(ls "$PWD"/build-deb/rings_*.deb)
data_deb=$(ls "$PWD"/build-deb/rings-data_*_all.deb)
echo "built $(basename "$deb") and $(basename "$data_deb")"
lintian --fail-on error "$deb" "$data_deb"
dpkg-deb -f "$deb" Depends | grep -q "rings-data (= $(dpkg-deb -f "$deb" Version))" ||
    { echo "FAIL: rings does not depend on its own rings-data"; exit 1; }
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
for built in "$deb" "$data_deb"; do
    cmp "$built" "$again/src/build-deb/$(basename "$built")" ||
        { echo "FAIL: $(basename "$built") differs when built in another folder"; exit 1; }
done
rm -rf "$again"
echo "the packages repeat byte for byte"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$data_deb" "$deb" >/dev/null
trap 'apt-get remove -y -qq rings rings-data >/dev/null 2>&1 || true' EXIT
rings=/usr/games/rings
[ -x "$rings" ] || { echo "FAIL: $rings not installed"; exit 1; }
"$rings" --version | head -n 3

desktop-file-validate /usr/share/applications/rings.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.rings.metainfo.xml
grep -qx 'StartupWMClass=DirectDraw Windows Class' /usr/share/applications/rings.desktop
# The manual page renders without a warning from groff.
man --warnings -l /usr/share/man/man6/rings.6.gz 2>man.err >/dev/null
if [ -s man.err ]; then
    cat man.err
    exit 1
fi
rm -f man.err

# From an empty directory with a fresh data home: the pictures come from /usr/share/rings and
# a stage cleared leaves its best score in $XDG_DATA_HOME/rings/pref.dat, kept by the next run
# and by a reinstall.
work=$(mktemp -d)
trap 'rm -rf "$work"; apt-get remove -y -qq rings rings-data >/dev/null 2>&1 || true' EXIT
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

apt-get remove -y -qq rings rings-data >/dev/null
for gone in "$rings" /usr/share/rings /usr/share/applications/rings.desktop; do
    [ ! -e "$gone" ] || { echo "FAIL: $gone left after removal"; exit 1; }
done
echo "removed cleanly"
