#!/usr/bin/env bash
# A benchmark, not a test: how many frames the real demo draws live over the
# whole show, against the frames a recording has (every one of them).
#
#   tests/app/live_frames_bench.sh [RUNS]      (1 run when none is given)
#
# Plays build/app/alefest to its own end, silently (SDL's dummy sound device
# keeps the music's pace), maximised by a small window manager on a virtual
# screen of WIDTH x HEIGHT (1920 x 1080), drawn by llvmpipe with
# LP_NUM_THREADS (2) threads and the whole process held to the processors
# CPUS (0,1; empty: all of them). The frame loop's table of frames by song
# order (ALEFEST_FRAME_TIMES) gives the frames of each order, and a small
# preloaded library counts the buffer swaps themselves with their times, so
# that a build without the table (an older one) is measured the same way.
# Printed per run: the swaps in all and after the console, the slowest
# 10-second window of the music in frames a second, the frames of the heavy
# orders (when the table is there), the share of the animation lost against
# FRAMES (15170, a recording's count) and the load average at the start.
# Settings: ALEFEST_LINUX_BUILD (the program), CC (cc), SHADER_CACHE (warm:
# Mesa's own cache of compiled shaders, as a viewer's second run meets it;
# cold: an empty one for each run, as a first run on a machine meets it,
# where the renderer compiles each new state while the show plays). Tables
# and logs go to build/live-frames/.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/tests/support/virtual-screen.sh"
RUNS=${1:-1}
WIDTH=${WIDTH:-1920}
HEIGHT=${HEIGHT:-1080}
CPUS=${CPUS-0,1}
FRAMES=${FRAMES:-15170}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
PROGRAM=${ALEFEST_LINUX_BUILD:-$ROOT/build/app/alefest}
SHADER_CACHE=${SHADER_CACHE:-warm}
case $SHADER_CACHE in
warm | cold) ;;
*) echo "SHADER_CACHE is warm or cold, not $SHADER_CACHE" >&2; exit 2 ;;
esac
OUT=$ROOT/build/live-frames
[ -x "$PROGRAM" ] || { echo "no $PROGRAM: build it first" >&2; exit 2; }
for tool in Xvfb matchbox-window-manager; do
    command -v $tool >/dev/null || { echo "needs $tool (apt-get install xvfb matchbox-window-manager)" >&2; exit 2; }
done
rm -rf "$OUT"
mkdir -p "$OUT"
cat >"$OUT/count_swaps.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
/* Every buffer swap of the program, as a line with its monotonic time. */
void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    static FILE* out;
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    if (!out) {
        const char* path = getenv("SWAP_LOG");
        if (path) out = fopen(path, "w");
        if (!out) return;
    }
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    fprintf(out, "%lld.%09ld\n", (long long)t.tv_sec, t.tv_nsec);
    fflush(out);
}
C
${CC:-cc} -O2 -shared -fPIC -o "$OUT/count_swaps.so" "$OUT/count_swaps.c" -ldl ||
    { echo "cannot build the swap counter" >&2; exit 2; }

PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT
start_virtual_screen "$WIDTH" "$HEIGHT" "$OUT"

pin=()
[ -n "$CPUS" ] && pin=(taskset -c "$CPUS")
echo "shader cache: $SHADER_CACHE"
echo "| run | swaps | after the console | slowest 10 s of the music | order 9 | order 12 | lost against $FRAMES | seconds | load average at the start |"
echo "|---|---|---|---|---|---|---|---|---|"
for run in $(seq 1 "$RUNS"); do
    cache=()
    if [ "$SHADER_CACHE" = cold ]; then
        mkdir -p "$OUT/shader-cache-$run"
        cache=(MESA_SHADER_CACHE_DIR="$OUT/shader-cache-$run")
    fi
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    start=$(date +%s.%N)
    (cd "$OUT" && env "${cache[@]}" SDL_AUDIODRIVER=dummy ALEFEST_FRAME_TIMES=run-$run.csv SWAP_LOG=swaps-$run.txt \
        LD_PRELOAD="$OUT/count_swaps.so" timeout 600 "${pin[@]}" "$PROGRAM") >"$OUT/run-$run.log" 2>&1
    rc=$?
    end=$(date +%s.%N)
    python3 - "$OUT" "$run" "$FRAMES" "$load" "$start" "$end" "$rc" <<'PY'
import csv, os, sys
out, run, expected, load, start, end, rc = sys.argv[1:]
swaps = [float(t) for t in open(os.path.join(out, f"swaps-{run}.txt"))]
table = os.path.join(out, f"run-{run}.csv")
rows = {}
if os.path.exists(table):
    rows = {int(r["order"]): int(r["frames"]) for r in csv.DictReader(open(table))}
# The console's frames come first; without the table, the console is taken
# as its 17 s from the first swap.
console = rows.get(-1)
music_start = swaps[console] if console is not None and console < len(swaps) else swaps[0] + 17.0
music = [t for t in swaps if t >= music_start]
after = len(music) if console is None else len(swaps) - console
slowest = None
t = music_start
while music and t + 10.0 <= music[-1]:
    n = sum(1 for s in music if t <= s < t + 10.0)
    slowest = n / 10.0 if slowest is None else min(slowest, n / 10.0)
    t += 1.0
lost = 100.0 * (1 - len(swaps) / int(expected))
seconds = float(end) - float(start)
note = "" if rc == "0" else f" (ended with {rc})"
heavy = lambda o: str(rows[o]) if o in rows else "-"
slow = f"{slowest:.1f}" if slowest is not None else "-"
print(f"| {run} | {len(swaps)} | {after} | {slow} | {heavy(9)} | {heavy(12)} | {lost:.2f} % |"
      f" {seconds:.1f}{note} | {load} |")
PY
done
