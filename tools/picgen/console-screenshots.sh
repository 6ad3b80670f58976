#!/usr/bin/env bash
# Takes the screenshots of the console intro in docs/ (console-step-*.png)
# from the real demo under Xvfb: the frame-capturing preload of the tests
# saves the frames it shows. The console counts drawn frames, so the same
# frame number always shows the same step:
#   step -3: 200   2: 540   4: 640   6: 940 (the percentages half typed)   8: 1104
#
#   tools/picgen/console-screenshots.sh [BUILD_DIR] [OUTPUT_DIR]
#
# BUILD_DIR defaults to build-pictures, OUTPUT_DIR to docs/.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${BUILD_PACKAGES[@]}" xvfb xauth python3-pil
BUILD=${1:-$ROOT/build-pictures}
OUT=${2:-$ROOT/docs}

cmake -S "$ROOT" -B "$BUILD" >/dev/null
cmake --build "$BUILD" --target alefest frame_capture -j "$(build_jobs)"
FRAMES=$(mktemp -d)
trap 'rm -rf "$FRAMES"' EXIT
# The console ends on frame 1122, about 17.5 seconds in; the timeout ends the
# show a little later.
xvfb-run -a -s "-screen 0 1280x1024x24" env LD_PRELOAD="$BUILD/tests/support/libframe_capture.so" \
    ALEFEST_CAPTURE_DIR="$FRAMES" ALEFEST_CAPTURE_FRAMES=200,540,640,940,1104 SDL_AUDIODRIVER=dummy \
    timeout 30 "$BUILD/app/alefest" >/dev/null 2>&1 || true
[ -e "$FRAMES/frame_1104.png" ] || { echo "the demo did not reach frame 1104" >&2; exit 1; }
# a palette of the few greens on screen keeps the files small
/usr/bin/python3 - "$FRAMES" "$OUT" <<'EOF'
import sys
from PIL import Image
frames, out = sys.argv[1], sys.argv[2]
for step, frame in (("minus3", 200), ("2", 540), ("4", 640), ("6", 940), ("8", 1104)):
    picture = Image.open(f"{frames}/frame_{frame:04d}.png").convert("RGB")
    picture.quantize(colors=64, method=Image.Quantize.MEDIANCUT).save(f"{out}/console-step-{step}.png", optimize=True)
EOF
echo "console screenshots written to $OUT"
