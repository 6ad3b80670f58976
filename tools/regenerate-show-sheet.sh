#!/usr/bin/env bash
# Retakes docs/show-contact-sheet.png, the picture of the show at the top of
# the README: builds the recorder in BUILD (default build/) and draws the
# whole show once on its virtual clock, keeping one frame of each song order
# and three of the console. The sheet is the same on every run, on any
# machine; commit it whenever the show's pictures change.
#
#   tools/regenerate-show-sheet.sh [BUILD]    (BUILD relative to the checkout)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${BUILD_PACKAGES[@]}" "${RECORDER_PACKAGES[@]}"

BUILD=${1:-build}
configure_and_build "$BUILD" -- alefest-record
# Written beside the committed sheet first, so that a run that stops half-way
# leaves the committed one as it was.
NEW=$(mktemp "$ROOT/docs/show-contact-sheet.XXXXXX.png")
trap 'rm -f "$NEW"' EXIT
"$ROOT/$BUILD/tools/recorder/alefest-record" --quiet --contact-sheet "$NEW"
mv "$NEW" "$ROOT/docs/show-contact-sheet.png"
trap - EXIT
echo "docs/show-contact-sheet.png retaken"
