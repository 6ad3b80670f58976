#!/usr/bin/env bash
# Builds everything and runs every test: the formatting of every source
# first, then the normal build under a virtual X display, the texture and scene tests again with the stb texture path, the
# OpenGL ES 2 layer against OpenGL 1.1, then
# the module player again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the player interface under ThreadSanitizer, the
# web page in headless Chromium (tests/web/web_stage.sh), and the Windows
# builds under Wine (tests/windows/windows_stage.sh).
set -u
# Nothing here reads the keyboard, and some tools would take whatever comes
# on standard input as keys (ffmpeg: h dumps packets, q stops): a CI runner's
# input is not ours to read.
exec </dev/null
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${BUILD_PACKAGES[@]}" \
    xvfb xauth x11-utils xdotool xclip procps \
    heroes-sound-tracks solarwolf vodovod \
    "${RECORDER_PACKAGES[@]}" ffmpeg openmpt123 xmp clang-format

status=0
# What failed, stage by stage, for the summary at the end: a CI log may keep
# only its last lines, and they must still say what went wrong.
current_stage=""
failures=()
stage() { current_stage=$1; echo "== $1"; }
failed() { # [WHAT]
    status=1
    failures+=("$current_stage${1:+: $1}")
}
# ctest_failed DIR: the failure of a ctest run, with the names of its failed tests.
ctest_failed() {
    local list="$ROOT/$1/Testing/Temporary/LastTestsFailed.log" names=""
    [ -f "$list" ] && names=$(cut -d: -f2- "$list" | paste -sd ' ')
    failed "${names:-ctest in $1}"
}
# run_script SCRIPT [args...]: a stage's own script, its FAIL lines kept for the summary.
run_script() {
    local log rc
    log=$(mktemp)
    "$@" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    [ "$rc" -eq 0 ] || failed "$(basename "$1"): $(grep '^FAIL' "$log" | paste -sd ';')"
    rm -f "$log"
}
run_ctest() { # DIR [ctest args...]
    local dir=$1; shift
    rm -f "$ROOT/$dir/Testing/Temporary/LastTestsFailed.log"
    ctest --test-dir "$ROOT/$dir" --output-on-failure -j "$(build_jobs)" "$@" || ctest_failed "$dir"
}

# run_display_ctest DIR [ctest args...]: on the display there is, else under Xvfb.
run_display_ctest() {
    local dir=$1; shift
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        run_ctest "$dir" "$@"
    else
        rm -f "$ROOT/$dir/Testing/Temporary/LastTestsFailed.log"
        xvfb-run -a -s "-screen 0 1280x1024x24" \
            ctest --test-dir "$ROOT/$dir" --output-on-failure -j "$(build_jobs)" "$@" || ctest_failed "$dir"
    fi
}

stage "formatting (clang-format with the tree's .clang-format)"
"$ROOT/tools/check-format.sh" || failed

stage "normal build"
configure_and_build build
run_display_ctest build

stage "textures made with stb_image: the texture and scene tests"
configure_and_build build-stb -DALEFEST_TEXTURES=stb
run_display_ctest build-stb -L '^(assets|scenes)$'

stage "OpenGL ES 2 layer: the show drawn through gles2/ on Mesa's OpenGL ES 2"
configure_and_build build-gles2 -DALEFEST_GL=gles2
# Left out, with the tests that check what a frame sends through the desktop
# OpenGL's feedback mode, read the depth buffer (OpenGL ES 2 reads colour
# only), or set state through the desktop OpenGL behind the layer's back: the
# layer has no feedback mode, and those checks hold for the gl11 build above.
# The platform label asks the context itself what GLES 2 does not answer;
# of it only the end of a window destroyed from outside runs here, on the
# OpenGL ES 2 context.
gles2_left_out=(
    AerialZoomTest.SquareSitsAtSceneDepthPlusOffsetUprightAndUnmirrored
    BetweenBarsTest.InFeedbackNothingIsNarrowed
    ConsoleScriptTest.EachStepShowsOnlyItsOwnRows
    ConsoleScriptTest.LinesStandWhereTheScriptPutsThem
    ConsoleScriptTest.StepEightDimsTheStaticLinesButNotTheTypedOne
    DemoStageTest.StaticLinesAreGreenInTheConsoleAndOnTheErrorScreenWhiteInTheMusic
    FilmStripTest.StripJuddersUpFourTimesThenDropsBack
    FrameLoop.MessagePassesStillClearTheBackBuffer
    HeadGridTest.NineTilesOfTwoQuadsInOrderFacingTheViewer
    LetterboxTest.BarsStandAtDepthMinus2Point8
    LogoTest.ChromeLogoIsTwiceAsWideAsTheOthersAndTheDoodleStandsNearer
    LogoTest.CornersFollowTheTurnedQuad
    PointSpiralTest.DepthFollowsTheRickshawUnclamped
    PointSpiralTest.DotKIsTurnedKTimesTheSpin
    PointSpiralTest.DotsAreWhite
    PointSpiralTest.FirstCallDrawsFiftyPlacesTwentyTimesEach
    PointWordTest.DotsArePaleYellowGreen
    PointWordTest.FirstFrameDrawsTheWordsFifteenHundredSevenSamplesInFourDotsEach
    PointWordTest.NextFrameShimmersDifferentlyOverTheSameSamples
    PointWordTest.WordTumblesHalfADegreePerFrameAboutTheDiagonalWithoutWrapping
    RealTunnelTest.PicturesStoredPlainLookTheSameToTheLastPixel
    RickshawTest.EachPassDrawsItsOwnTiltFromTwoRandomNumbers
    RickshawTest.SquareFacesTheViewerAtTheDepthThePreviousCallLeft
    ScrollerTest.EveryCallDrawsTwentySlotsAndRecyclesThoseThatPassMinusSix
    ScrollerTest.LineGlidesInATenthPerCallAndStopsAtTheFirstValueNotPositive
    SkyboxTest.CoversTheWholeViewOpaqueUnlitAndWithoutDepthTestWhateverIsOn
    SkyboxTest.EveryFaceShowsThePictureWithItsCornersOnTheCubes
    SkyboxTest.FarFaceStandsOneHundredAndSixtyUnitsAway
    SkyboxTest.InFeedbackTheFacesComeAndNotAKeptSky
    SkyboxTest.RealStarfieldIsUnpackedToTheSameTexelsWithItsSettings
    SkyboxTest.StarfieldFirstMetInFeedbackIsStoredPlainOnTheFirstRenderedFrame
    SmokePuffTest.TwoRandomNumbersPerPuffSizeFirstThenTilt
    SphereSwarmTest.EachSphereIsTheSmallGlobeOfItsPointTurnedAboutTheOrigin
    StartupRenderState.IsWhatEveryFrameStartsFrom
    TextTest.GlyphTileFacesTheViewerUprightOneUnitInFront
    TextTest.InFeedbackEveryBlankTileComes
    TextTest.TextLineDrawsOneTileMoreThanItsLength
    TextTest.TextLineIsDrawnInTheColourHandedIn
    TextTest.TextLineSitsOnTheConsoleGrid
    TextTest.TypedLineIsAlwaysGreenAndLeavesTheRenderStateAsFound
    TextTest.TypedLineRevealsOneCharacterEverySixCallsAndStopsBeforeTheLast
    TextTest.TypedLineStaysCompleteUntilTheCallerResetsIt
    TitleLinesTest.EmptyTitleDrawsOneBlankTileInTheMiddle
    TitleLinesTest.TitleFliesOnWhileItsFirstElevenCharactersStayAndRestartsAtMinusEight
    TitleLinesTest.WobblyWordTiltsEachLetterByItsOwnRandomAngle
    TunnelPictureTest.FarEndFadesIntoBlackFog
    TunnelTest.GlowComesOnePointNearerPerCallAndSettlesAtPoint2
    TunnelTest.LeavesFogOffTheNearestGreyTheRoadAndTheMouthTranslation
    TunnelTest.NothingPastPoint52IsReadOrWritten
    TunnelTest.ScrollRunsASixCallCycleStartingAtOne
    TunnelTest.SegmentsGoFarToNearEachWithWallsCeilingAndFloor
)
run_display_ctest build-gles2 -L '^(app|assets|scenes|text|draw|support|gles2)$' \
    -E "^($(IFS='|'; echo "${gles2_left_out[*]//./\\.}"))\$"
run_display_ctest build-gles2 -L '^platform$' \
    -R '^RenderContextService\.AWindowDestroyedFromOutside'

stage "the installed library: the example built with pkg-config alone, and with find_package"
# cmake --install into a temporary prefix; examples/xm2wav.c is built
# against it once with nothing but pkg-config (shared library) and once as
# a CMake project (static library), and both must write exactly what
# xmdeck --wav writes for a module of the corpus.
check_installed_library() ( # a subshell: its clean-up trap stays its own
    local prefix module=/usr/share/games/vodovod/vodovod.xm
    prefix=$(mktemp -d) || return 1
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$ROOT/build" --prefix "$prefix/usr" >/dev/null || return 1
    local pc
    pc=$(dirname "$(find "$prefix/usr" -name xmdeck.pc | head -n 1)")
    [ -n "$pc" ] && [ -f "$pc/xmdeck.pc" ] || { echo "no xmdeck.pc installed" >&2; return 1; }
    PKG_CONFIG_PATH=$pc cc -std=c99 -Wall -Wextra -pedantic -Werror "$ROOT/examples/xm2wav.c" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs xmdeck) -o "$prefix/xm2wav" || return 1
    mkdir -p "$prefix/static"
    cat >"$prefix/static/CMakeLists.txt" <<EOF2
cmake_minimum_required(VERSION 3.25)
project(xm2wav C)
find_package(xmdeck 1 REQUIRED)
add_executable(xm2wav $ROOT/examples/xm2wav.c)
target_link_libraries(xm2wav PRIVATE xmdeck::xmdeck_static)
EOF2
    cmake -S "$prefix/static" -B "$prefix/static/build" -DCMAKE_PREFIX_PATH="$prefix/usr" >/dev/null &&
        cmake --build "$prefix/static/build" >/dev/null || return 1
    "$ROOT/build/tools/xmdeck/xmdeck" --wav "$prefix/xmdeck.wav" "$module" || return 1
    LD_LIBRARY_PATH=$(PKG_CONFIG_PATH=$pc pkg-config --variable=libdir xmdeck) \
        "$prefix/xm2wav" "$module" "$prefix/shared.wav" || return 1
    "$prefix/static/build/xm2wav" "$module" "$prefix/static.wav" || return 1
    cmp "$prefix/xmdeck.wav" "$prefix/shared.wav" && cmp "$prefix/xmdeck.wav" "$prefix/static.wav" || return 1
    echo "xm2wav (pkg-config, shared; find_package, static) writes what xmdeck --wav writes for $module"
)
check_installed_library || { echo "the installed library failed its check" >&2; failed; }

stage "module player under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build build-asan -DALEFEST_PLAYER_ONLY=ON -DALEFEST_SANITIZE=address,undefined \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_ctest build-asan -L player

stage "player interface under ThreadSanitizer"
configure_and_build build-tsan -DALEFEST_PLAYER_ONLY=ON -DALEFEST_SANITIZE=thread \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
TSAN_OPTIONS=halt_on_error=1 SDL_AUDIODRIVER=dummy run_ctest build-tsan -L interface

stage "web: the page in headless Chromium (tests/web/web_stage.sh)"
run_script "$ROOT/tests/web/web_stage.sh"

stage "Windows: the 32-bit and 64-bit cross builds under Wine"
need_packages "${WINDOWS_BUILD_PACKAGES[@]}" xvfb xdotool xclip ffmpeg matchbox-window-manager wmctrl \
    pulseaudio pulseaudio-utils python3-numpy
"$ROOT/build-windows.sh" || failed "the cross builds"
run_script "$ROOT/tests/windows/windows_stage.sh"

if [ $status -eq 0 ]; then
    echo "All test stages passed."
else
    echo "Some tests failed:" >&2
    for f in "${failures[@]}"; do echo "  $f" >&2; done
fi
exit $status
