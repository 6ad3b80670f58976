#!/usr/bin/env bash
# Builds everything and runs every test: the normal build under a virtual X
# display, the texture and scene tests again with the stb texture path, then
# the module player again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the player interface under ThreadSanitizer, and
# the Windows builds under Wine (tests/windows/windows_stage.sh).
set -u
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${BUILD_PACKAGES[@]}" \
    xvfb xauth x11-utils xdotool xclip procps \
    heroes-sound-tracks solarwolf vodovod \
    "${RECORDER_PACKAGES[@]}" ffmpeg openmpt123 xmp

status=0
run_ctest() { # DIR [ctest args...]
    local dir=$1; shift
    ctest --test-dir "$ROOT/$dir" --output-on-failure -j "$(build_jobs)" "$@" || status=1
}

# run_display_ctest DIR [ctest args...]: on the display there is, else under Xvfb.
run_display_ctest() {
    local dir=$1; shift
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        run_ctest "$dir" "$@"
    else
        xvfb-run -a -s "-screen 0 1280x1024x24" \
            ctest --test-dir "$ROOT/$dir" --output-on-failure -j "$(build_jobs)" "$@" || status=1
    fi
}

echo "== normal build"
configure_and_build build
run_display_ctest build

echo "== textures made with stb_image: the texture and scene tests"
configure_and_build build-stb -DALEFEST_TEXTURES=stb
run_display_ctest build-stb -L '^(assets|scenes)$'

echo "== module player under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build build-asan -DALEFEST_PLAYER_ONLY=ON -DALEFEST_SANITIZE=address,undefined \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest build-asan -L player

echo "== player interface under ThreadSanitizer"
configure_and_build build-tsan -DALEFEST_PLAYER_ONLY=ON -DALEFEST_SANITIZE=thread \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
TSAN_OPTIONS=halt_on_error=1 SDL_AUDIODRIVER=dummy run_ctest build-tsan -L interface

echo "== Windows: the 32-bit and 64-bit cross builds under Wine"
need_packages "${WINDOWS_BUILD_PACKAGES[@]}" xvfb xdotool xclip ffmpeg matchbox-window-manager wmctrl \
    pulseaudio pulseaudio-utils python3-numpy
"$ROOT/build-windows.sh" || status=1
"$ROOT/tests/windows/windows_stage.sh" || status=1

[ $status -eq 0 ] && echo "All test stages passed." || echo "Some tests failed." >&2
exit $status
