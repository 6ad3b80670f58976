#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first swapped frame of
# the demo's own start-up, with all 85 textures made, over several whole-
# process runs. Prints each run and the median in milliseconds.
#   tests/assets/startup-benchmark.sh BUILD_DIR [RUNS]
# Runs on the current X display, or under xvfb-run when there is none.
set -eu
build=${1:?usage: startup-benchmark.sh BUILD_DIR [RUNS]}
runs=${2:-9}
bench="$build/tests/assets/assets_startup_bench"
[ -x "$bench" ] || { echo "no $bench: build the target assets_startup_bench" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ] && [ -z "${STARTUP_BENCH_INNER:-}" ]; then
    STARTUP_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy
times=()
for i in $(seq "$runs"); do
    start=$(date +%s%N)
    swap=$("$bench" | sed -n 's/^first-swap-ns //p')
    [ -n "$swap" ] || { echo "run $i ended without a swapped frame" >&2; exit 1; }
    ms=$(( (swap - start) / 1000000 ))
    times+=("$ms")
    echo "run $i: ${ms} ms"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median of $runs runs: ${sorted[$(( runs / 2 ))]} ms (min ${sorted[0]}, max ${sorted[$(( runs - 1 ))]})"
