# Shared by run.sh and test.sh: install missing Debian packages, configure, build.

# need_packages PKG...: installs what is missing with apt-get when root,
# otherwise prints the exact command to run and stops.
need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
            echo "apt-get failed while installing: ${missing[*]}" >&2
            exit 1
        }
    else
        echo "Some packages are missing. Run this, then start again:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

# What building the demo and the player needs.
BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libsoil-dev libstb-dev libgl1-mesa-dev
                libglu1-mesa-dev libx11-dev libgtest-dev libgmock-dev libbenchmark-dev
                libgles-dev libegl-dev)

# What the Windows cross builds need (build-windows.sh): the posix
# thread-model MinGW-w64 compilers, GoogleTest's sources for the test
# programs, the stb headers for the textures, and Wine to run the tests
# (wine32 as well for the 32-bit ones: see windows_packages_32).
WINDOWS_BUILD_PACKAGES=(cmake mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
                        googletest libstb-dev wine wine64)

# need_wine32: Wine for 32-bit programs (Debian's wine32 of the i386
# architecture, which also brings a few amd64 libraries to matching
# versions), with the i386 OpenGL and Mesa's drivers: Wine only recommends
# them, and without them a 32-bit program gets no OpenGL at all. Returns 1,
# with a note, when they cannot be had.
WINE32_PACKAGES=(wine32:i386 libgl1:i386 libgl1-mesa-dri:i386)
have_wine32() {
    local p
    for p in "${WINE32_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || return 1
    done
}
need_wine32() {
    have_wine32 && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "No Wine with OpenGL for 32-bit programs. Run this, then start again:" >&2
        echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y ${WINE32_PACKAGES[*]}" >&2
        return 1
    fi
    echo "Installing: ${WINE32_PACKAGES[*]}"
    export DEBIAN_FRONTEND=noninteractive
    { dpkg --add-architecture i386 && apt-get update -qq &&
        apt-get install -y -qq --no-install-recommends "${WINE32_PACKAGES[@]}" >/dev/null; } || {
        echo "${WINE32_PACKAGES[*]} could not be installed: the 32-bit programs build but do not run here" >&2
        return 1
    }
}

# What the show recorder (alefest-record) needs on top: FFmpeg's libraries.
RECORDER_PACKAGES=(libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev)

# What the web build needs (build-web.sh) and what its tests drive the page
# with (tests/web/): Debian's Emscripten, Node with npm for puppeteer-core
# (need_npm), and Chromium.
WEB_BUILD_PACKAGES=(cmake emscripten libstb-dev)
WEB_TEST_PACKAGES=(nodejs chromium ffmpeg python3)

# need_npm: npm, from Debian's package unless the installed Node brings its
# own (a Node from elsewhere has npm inside and conflicts with Debian's).
need_npm() {
    command -v npm >/dev/null 2>&1 || need_packages npm
}

# web_environment: what Debian's Emscripten needs to run. Its Node finds
# emcc's JavaScript modules (acorn among them) only under /usr/share/nodejs;
# its library cache is the prebuilt one under /usr/share/emscripten, so
# nothing is written to the user's home.
web_environment() {
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
}

build_jobs() { nproc 2>/dev/null || echo 2; }

# configure_and_build DIR [cmake args...] [-- build targets...]
configure_and_build() {
    local dir=$1; shift
    local args=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    cmake -S "$ROOT" -B "$ROOT/$dir" "${args[@]}" >/dev/null || exit 1
    cmake --build "$ROOT/$dir" -j "$(build_jobs)" "${targets[@]}" || exit 1
}
