#!/usr/bin/env bash
# Builds the show as a web page in build-web/ with Emscripten: alefest.html,
# alefest.js, alefest.wasm and alefest.worker.js (the player's output thread).
# Installs Emscripten first when it is missing. Extra arguments go to CMake.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${WEB_BUILD_PACKAGES[@]}"
web_environment
# The stb headers are the system's, outside the Emscripten sysroot CMake searches.
emcmake cmake -S "$ROOT" -B "$ROOT/build-web" -DALEFEST_PLATFORM=web -DALEFEST_TEXTURES=stb \
    -DALEFEST_GL=gles2 -DCMAKE_BUILD_TYPE=Release -DSTB_SOURCE_DIR=/usr/include/stb "$@" >/dev/null
cmake --build "$ROOT/build-web" -j "$(build_jobs)" --target alefest
# What a visitor downloads: the page and the three files it loads.
served=(alefest.html alefest.js alefest.wasm alefest.worker.js)
bytes=$(cd "$ROOT/build-web" && cat "${served[@]}" | wc -c)
echo "Built $ROOT/build-web/alefest.html: $bytes bytes to download (${served[*]})"
