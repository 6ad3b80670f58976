#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first swapped frame of
# the demo's own start-up, with all 85 textures made, over several whole-
# process runs. Prints each run and the median in milliseconds, and the
# median of the process's peak resident memory up to that frame.
#   tests/assets/startup-benchmark.sh BUILD_DIR [RUNS]
# Runs on the current X display, or under xvfb-run when there is none. To
# see two cores: taskset -c 0,1 tests/assets/startup-benchmark.sh BUILD_DIR
set -eu
build=${1:?usage: startup-benchmark.sh BUILD_DIR [RUNS]}
runs=${2:-9}
bench="$build/tests/assets/assets_startup_bench"
[ -x "$bench" ] || { echo "no $bench: build the target assets_startup_bench" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ] && [ -z "${STARTUP_BENCH_INNER:-}" ]; then
    STARTUP_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export SDL_AUDIODRIVER=dummy
# GNU time gives the peak resident memory; without it only times are shown.
timer=()
peakfile=$(mktemp)
trap 'rm -f "$peakfile"' EXIT
[ -x /usr/bin/time ] && timer=(/usr/bin/time -q -f %M -o "$peakfile")
times=()
peaks=()
for i in $(seq "$runs"); do
    start=$(date +%s%N)
    swap=$("${timer[@]}" "$bench" | sed -n 's/^first-swap-ns //p')
    [ -n "$swap" ] || { echo "run $i ended without a swapped frame" >&2; exit 1; }
    ms=$(( (swap - start) / 1000000 ))
    times+=("$ms")
    peak=""
    if [ ${#timer[@]} -gt 0 ]; then
        peak=$(( $(tail -n 1 "$peakfile") / 1024 ))
        peaks+=("$peak")
        peak=", peak ${peak} MiB resident"
    fi
    echo "run $i: ${ms} ms$peak"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "median of $runs runs: ${sorted[$(( runs / 2 ))]} ms (min ${sorted[0]}, max ${sorted[$(( runs - 1 ))]})"
if [ ${#peaks[@]} -gt 0 ]; then
    sorted=($(printf '%s\n' "${peaks[@]}" | sort -n))
    echo "median peak resident memory: ${sorted[$(( runs / 2 ))]} MiB (min ${sorted[0]}, max ${sorted[$(( runs - 1 ))]})"
fi
