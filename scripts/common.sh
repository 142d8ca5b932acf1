# shellcheck shell=bash disable=SC2034 # the package lists are read by the scripts sourcing this
# Shared by play.sh and test.sh: install what is missing, then configure and build.
# Sourced, not run.

RINGS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RINGS_BUILD=${RINGS_BUILD:-$RINGS_ROOT/build}

# Installs the Debian packages that are missing: as root, or through sudo when that needs no
# password; otherwise prints the one command that would do it and stops.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local install=(apt-get install -y "${missing[@]}")
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
            DEBIAN_FRONTEND=noninteractive "${install[@]}" >/dev/null
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        echo "Installing ${missing[*]}"
        sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
            sudo -n env DEBIAN_FRONTEND=noninteractive "${install[@]}" >/dev/null
    else
        echo "rings needs these Debian packages; install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

BUILD_PACKAGES=(g++ make cmake pkg-config libsdl2-dev libx11-dev libgtest-dev libbenchmark-dev
    libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libseccomp-dev libssl-dev
    libebur128-dev)
TEST_PACKAGES=(xvfb xauth xdotool x11-apps x11-utils x11-xserver-utils x11-xkb-utils imagemagick
    openbox desktop-file-utils appstream man-db postgresql-15 sqlite3 wrk pulseaudio pulseaudio-utils)
# The style checks of scripts/lint.sh; configuring for clang-tidy needs BUILD_PACKAGES too.
LINT_PACKAGES=(clang-format clang-tidy shellcheck)
# The Windows release (scripts/windows.sh) and its checks under Wine.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 nsis zip
    dpkg-dev)

# Configures once, then builds incrementally. RINGS_CMAKE_ARGS adds configure options; options
# given as arguments are applied to an existing build tree too.
build_game() {
    if [ ! -f "$RINGS_BUILD/CMakeCache.txt" ]; then
        # shellcheck disable=SC2086
        cmake -S "$RINGS_ROOT" -B "$RINGS_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            ${RINGS_CMAKE_ARGS:-} "$@" >/dev/null
    elif [ $# -gt 0 ]; then
        cmake -S "$RINGS_ROOT" -B "$RINGS_BUILD" "$@" >/dev/null
    fi
    cmake --build "$RINGS_BUILD" -j"$(nproc)"
}
