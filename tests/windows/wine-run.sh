#!/usr/bin/env bash
# wine-run.sh BUILD_DIR PROGRAM [ARGS...]: runs a Windows program under Wine
# in the build folder's own prefix, starting the prefix's persistent server
# (and on first use booting the prefix) as needed. CMake's cross-compiling
# emulator: every test program of a Windows build goes through it.
set -u
dir=$1; shift
. "$(dirname "$0")/wine-prefix.sh"
mkdir -p "$dir"
# Parallel test discovery would otherwise boot the prefix several times. The
# lock's descriptor is kept from the server, which outlives this script.
exec 9>"$dir/.wineprefix.lock"
flock 9
wine_prefix_up "$dir" 9>&-
flock -u 9
exec 9>&-
exec wine "$@"
