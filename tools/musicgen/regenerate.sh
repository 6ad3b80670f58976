#!/bin/sh
# Rebuilds assets/data/alefest.xm from the music generator, then renders it
# once through the player and prints each order's peak and RMS level.
#   tools/musicgen/regenerate.sh [build folder, default build-musicgen] [out.wav]
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-musicgen}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target musicgen -j4
"$build/tools/musicgen/musicgen" "$root/assets/data/alefest.xm"
if [ -n "$2" ]; then
  "$build/tools/musicgen/musicgen" --report "$root/assets/data/alefest.xm" "$2"
else
  "$build/tools/musicgen/musicgen" --report "$root/assets/data/alefest.xm"
fi
