#!/usr/bin/env bash
# The web stage of test.sh: the page of build-web/ in Debian's Chromium,
# headless on SwiftShader, driven by puppeteer-core (pinned in
# package-lock.json here, installed into build-web/web-tests/ with npm ci;
# it downloads no browser).
#   1. page_test.js interactive: loads without a console error, the start
#      card, the click, the clipboard, the console's frames, the song position
#      with the audio clock, Esc and the end card; screenshots;
#   2. page_test.js stills: the deterministic mode's frames at song
#      positions against the native recorder's stills of the same positions
#      (build/tools/recorder/alefest-record, from the normal build), PSNR at
#      least 30 dB each (the two rasterisers differ).
# WEB_STILLS sets the positions (O:R,...; the first orders unless given:
# every order takes the whole show, about a quarter of an hour, so that is
# a benchmark: WEB_STILLS=all). Output: build-web/test-output/.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${WEB_BUILD_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
need_npm
web_environment
OUT=$ROOT/build-web/test-output
status=0
fail() { echo "FAIL: $*"; status=1; }

"$ROOT/build-web.sh" >/dev/null || { echo "FAIL: the web build"; exit 1; }
rm -rf "$OUT"
mkdir -p "$OUT"
MODULES=$ROOT/build-web/web-tests
mkdir -p "$MODULES"
cp "$ROOT/tests/web/package.json" "$ROOT/tests/web/package-lock.json" "$MODULES/"
# npm's cache too stays in the build folder, not in the home folder.
(cd "$MODULES" && PUPPETEER_SKIP_DOWNLOAD=1 npm_config_cache="$MODULES/npm-cache" npm ci --ignore-scripts --no-audit --no-fund \
    --loglevel=error >/dev/null) || { echo "FAIL: npm ci of puppeteer-core"; exit 1; }

POLL=$(sed -n 's/^PollAddress:STRING=//p' "$ROOT/build-web/CMakeCache.txt")
echo "-- the page, clicked and left with Esc"
node "$ROOT/tests/web/page_test.js" interactive --build "$ROOT/build-web" \
    --modules "$MODULES/node_modules" --shots "$OUT/shots" --poll "$POLL" || status=1

echo "-- deterministic stills against the native recorder's"
if [ "${WEB_STILLS:-}" = all ]; then
    STILLS=$(seq -s, -f '%g:32' 0 26)
    UNTIL=27
else
    STILLS=${WEB_STILLS:-0:8,0:40}
    # The run ends after the last order asked for.
    UNTIL=$(( $(tr ',' '\n' <<<"$STILLS" | cut -d: -f1 | sort -n | tail -n 1) + 1 ))
fi
RECORDER=$ROOT/build/tools/recorder/alefest-record
if [ ! -x "$RECORDER" ]; then
    fail "no native recorder at $RECORDER (the normal build makes it)"
else
    mkdir -p "$OUT/native"
    "$RECORDER" --quiet --stills "$OUT/native" --at "$STILLS" --until-order "$UNTIL" ||
        fail "the native recorder"
    node "$ROOT/tests/web/page_test.js" stills --build "$ROOT/build-web" \
        --modules "$MODULES/node_modules" --at "$STILLS" --until-order "$UNTIL" \
        --out "$OUT/web" --timeout 1800 || status=1
    python3 "$ROOT/tests/web/compare_stills.py" "$OUT/native" "$OUT/web" "$STILLS" 30 || status=1
fi
exit $status
