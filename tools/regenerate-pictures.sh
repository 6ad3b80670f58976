#!/usr/bin/env bash
# Regenerates the 85 embedded pictures (assets/data/*.jpg) and the contact
# sheet (docs/contact-sheet.png) with tools/picgen. Installs what picgen needs
# when run as root, otherwise prints the apt-get line to run. The output is
# the same on every run; commit it when it changed.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${BUILD_PACKAGES[@]}" libcairo2-dev libfreetype-dev libjpeg62-turbo-dev \
    fonts-dejavu-core fonts-dejavu-extra xplanet-images

cmake -S "$ROOT" -B "$ROOT/build-pictures-generators" -DALEFEST_GENERATORS=ON >/dev/null
cmake --build "$ROOT/build-pictures-generators" --target picgen -j "$(build_jobs)"
# picgen writes into a scratch folder first, so that a run that stops half-way
# leaves the committed pictures as they were
NEW=$(mktemp -d)
trap 'rm -rf "$NEW"' EXIT
"$ROOT/build-pictures-generators/tools/picgen/picgen" "$NEW" "$NEW/contact-sheet.png"
rm -f "$ROOT"/assets/data/*.jpg
mv "$NEW"/*.jpg "$ROOT/assets/data/"
mkdir -p "$ROOT/docs"
mv "$NEW/contact-sheet.png" "$ROOT/docs/contact-sheet.png"
