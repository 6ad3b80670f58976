#!/usr/bin/env bash
# Builds the demo into build/ and runs it. Esc quits.
set -u
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${BUILD_PACKAGES[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=Release -- alefest
exec "$ROOT/build/app/alefest"
