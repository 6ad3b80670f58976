#!/usr/bin/env bash
# Builds the module player's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/, seeds it with modules made by the
# XM writer and with the real modules of the Debian game packages, and runs it.
#   tools/fuzz/run.sh [SECONDS [JOBS [LIBFUZZER OPTIONS...]]]   (default 60 seconds, 1 job)
# Inputs that make it fail land in build-fuzz/findings/; once the fault is
# mended, keep each under tests/player/fuzz/ and replay it in
# tests/player/fuzz_replay_test.cpp.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SECONDS_TO_RUN=${1:-60}
JOBS=${2:-1}
shift $(( $# < 2 ? $# : 2 ))
BUILD=${FUZZ_BUILD:-$ROOT/build-fuzz}
. "$ROOT/scripts-common.sh"
need_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev heroes-sound-tracks solarwolf vodovod

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DALEFEST_PLAYER_ONLY=ON -DALEFEST_FUZZ=ON \
    -DALEFEST_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$BUILD" -j4 --target player_fuzz fuzz_seeds

mkdir -p "$BUILD/corpus" "$BUILD/seeds" "$BUILD/findings"
"$BUILD/tools/fuzz/fuzz_seeds" "$BUILD/seeds"
for p in heroes-sound-tracks solarwolf vodovod; do
    dpkg -L "$p" 2>/dev/null | grep '\.xm$' | while read -r f; do cp "$f" "$BUILD/seeds/"; done
done
cp "$ROOT"/tests/player/fuzz/* "$BUILD/seeds/" 2>/dev/null || true

cd "$BUILD/findings"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
"$BUILD/tools/fuzz/player_fuzz" -max_total_time="$SECONDS_TO_RUN" -jobs="$JOBS" -workers="$JOBS" \
    -rss_limit_mb=4096 -timeout=30 -print_final_stats=1 "$@" \
    "$BUILD/corpus" "$BUILD/seeds"
