#!/usr/bin/env bash
# Cross-builds the Windows programs with Debian's MinGW-w64: 32-bit into
# build-windows/i686/ and 64-bit into build-windows/x86_64/. Each holds
# app/alefest.exe (the demo, a GUI program with everything embedded),
# tools/xmdeck/xmdeck.exe (the module player, a console program) and the
# test programs, which ctest runs under Wine:
#   ctest --test-dir build-windows/x86_64
# Installs what is missing (as root; otherwise says what to install).
#   ./build-windows.sh [i686|x86_64]...   (both when none is named)
set -u
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts-common.sh"
need_packages "${WINDOWS_BUILD_PACKAGES[@]}"

arches=("$@")
[ ${#arches[@]} -eq 0 ] && arches=(i686 x86_64)
for arch in "${arches[@]}"; do
    case $arch in
    i686 | x86_64) ;;
    *) echo "unknown target '$arch' (i686 or x86_64)" >&2; exit 2 ;;
    esac
    # The 32-bit test programs need Wine's 32-bit half; they build without it.
    [ "$arch" = i686 ] && { need_wine32 || true; }
    echo "== Windows $arch"
    configure_and_build "build-windows/$arch" \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=Release
done
