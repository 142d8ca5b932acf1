#!/usr/bin/env bash
# The installer as a player meets it, in the Wine prefix: installed silently (/S) for this user
# alone, the installed game clears stage 1 headless from another directory with the same trace as
# the Linux build and its best score lands in %APPDATA%\Rings\pref.dat; the uninstaller then
# removes every file it installed, its Start-menu entry and its folder, and leaves the scores.
#
# Usage: install.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR SOURCE_DIR   (WINEPREFIX set, prefix made)
set -u

native=$(realpath "$1")/run/rings
setups=("$(dirname "$(realpath "$2")")"/windows/rings-*-setup.exe)
setup=${setups[0]}
source_dir=$(realpath "$3")
source "$source_dir/tests/e2e/lib/checks.sh"
source "$source_dir/tests/windows/lib/wine.sh"
[ -f "$setup" ] || { echo "FAIL: no installer beside $2 (scripts/windows.sh makes it)"; exit 1; }
command -v wine >/dev/null || { echo "SKIP: wine is missing (packages wine, wine64)"; exit 77; }
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

local_data=$(unix_folder LOCALAPPDATA)
roaming=$(unix_folder APPDATA)
if [ ! -d "$local_data" ] || [ ! -d "$roaming" ]; then
    echo "FAIL: no LOCALAPPDATA or APPDATA in the prefix"
    exit 1
fi
installed=$local_data/Programs/Rings
menu_entry="$roaming/Microsoft/Windows/Start Menu/Programs/Rings.lnk"
rm -rf "$installed" "$roaming/Rings"

wine "$setup" /S
[ -x "$installed/rings.exe" ] || { echo "FAIL: nothing installed in $installed"; exit 1; }
for file in rings.exe SDL2.dll README.txt LICENSE.txt uninstall.exe bmp/back.bmp sound; do
    [ -e "$installed/$file" ] || fail "the installer did not install $file"
done
[ -e "$menu_entry" ] || fail "no Start-menu entry at $menu_entry"
(cd "$installed" && find . -type f | sort) >"$work/installed.txt"

# The reference: the Linux build in the classic layout.
script=$source_dir/scripts/screenshots/clear-stage-1.txt
mkdir "$work/linux" "$work/elsewhere"
ln -s "$(dirname "$native")/bmp" "$work/linux/bmp"
(cd "$work/linux" && "$native" --headless --input "$script" --trace trace.jsonl 2>/dev/null)
(cd "$work/elsewhere" && wine "$installed/rings.exe" --headless --input "$script" \
    --trace "$work/trace.jsonl" 2>"$work/stderr.txt")
rc=$?
[ "$rc" -eq 0 ] || fail "the installed game exited with $rc: $(cat "$work/stderr.txt")"
[ -s "$work/stderr.txt" ] && fail "the installed game said: $(head -3 "$work/stderr.txt")"
cmp -s "$work/linux/trace.jsonl" "$work/trace.jsonl" || fail "the installed game traced another run"
cmp -s "$work/linux/pref.dat" "$roaming/Rings/pref.dat" ||
    fail "the best score is not in %APPDATA%\\Rings\\pref.dat"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the installed game left files where it ran: $(ls -A "$work/elsewhere")"

# The uninstaller runs from a copy of itself and returns at once; the folder going is its end.
wine "$installed/uninstall.exe" /S
for _ in $(seq 1 300); do
    [ -e "$installed" ] || break
    sleep 0.1
done
if [ -e "$installed" ]; then
    fail "the uninstaller left: $(cd "$installed" && find . | head -5)"
fi
[ -e "$menu_entry" ] && fail "the Start-menu entry is still there"
cmp -s "$work/linux/pref.dat" "$roaming/Rings/pref.dat" || fail "the uninstaller did not leave the best scores"
[ "$(wc -l <"$work/installed.txt")" -ge 40 ] || fail "only $(wc -l <"$work/installed.txt") files were installed"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS: windows install ($(wc -l <"$work/installed.txt") files installed and removed, best scores kept)"
