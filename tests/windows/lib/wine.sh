# shellcheck shell=bash
# Shared by the Windows tests: the prefix's folders, and a Wine server of a test's own. Sourced,
# not run; ctest runs only the scripts one level up.

# A folder of the prefix as Windows names it (APPDATA, LOCALAPPDATA), and where it is here.
windows_folder() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
unix_folder() { winepath -u "$(windows_folder "$1")" 2>/dev/null | sed 's:/$::'; }

# Wine's desktop process belongs to its server and keeps the display the server's first program
# had: a test on a display of its own gets a server of its own, and leaves none on a display
# that is going away.
restart_wineserver() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}
