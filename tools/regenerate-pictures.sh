#!/usr/bin/env bash
# Regenerates the 85 embedded pictures (assets/data/*.jpg) and the contact
# sheet (docs/contact-sheet.png) with tools/picgen. Installs what picgen needs
# when run as root, otherwise prints the apt-get line to run. The output is
# the same on every run; commit it when it changed.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${BUILD_PACKAGES[@]}" libcairo2-dev libfreetype-dev libjpeg62-turbo-dev \
    fonts-dejavu-core xplanet-images

cmake -S "$ROOT" -B "$ROOT/build-pictures-generators" -DALEFEST_GENERATORS=ON >/dev/null
cmake --build "$ROOT/build-pictures-generators" --target picgen -j "$(build_jobs)"
rm -f "$ROOT"/assets/data/*.jpg
mkdir -p "$ROOT/docs"
"$ROOT/build-pictures-generators/tools/picgen/picgen" "$ROOT/assets/data" "$ROOT/docs/contact-sheet.png"
