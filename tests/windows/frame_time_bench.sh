#!/usr/bin/env bash
# A benchmark, not a test: the frame times of a few song orders of the real
# show, alefest.exe under Wine against the Linux alefest, both maximised on
# the same virtual screen (a small window manager gives the popup the whole
# screen) and drawn by the same Mesa with the same number of threads.
#
#   tests/windows/frame_time_bench.sh [RUNS]      (3 runs when none is given)
#
# Each run plays both programs, one after the other (Linux first in odd runs,
# Wine first in even ones), silently, from the start
# to the end of the last order measured, then ends them with Esc; the frame
# loop writes its table of frame times by song order (ALEFEST_FRAME_TIMES).
# Printed: for each program and order the median over the runs of the frame
# count, the mean work time (pass start to swap) and the mean frame time
# (start to the end of the pacing wait), and the load average of each run.
# Settings: ORDERS ("2 8 12 20"), WIDTH x HEIGHT (1280 x 1024), LP_NUM_THREADS
# (2), ALEFEST_LINUX_BUILD and ALEFEST_WINDOWS_BUILD (the two programs).
# Needs Xvfb, matchbox-window-manager, xdotool and Wine; leaves its
# tables in build-windows/frame-times/.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/tests/windows/wine-prefix.sh"
. "$ROOT/tests/support/virtual-screen.sh"
RUNS=${1:-3}
ORDERS=${ORDERS:-2 8 12 20}
WIDTH=${WIDTH:-1280}
HEIGHT=${HEIGHT:-1024}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
LINUX=${ALEFEST_LINUX_BUILD:-$ROOT/build/app/alefest}
WINDOWS=${ALEFEST_WINDOWS_BUILD:-$ROOT/build-windows/x86_64/app/alefest.exe}
OUT=$ROOT/build-windows/frame-times
for program in "$LINUX" "$WINDOWS"; do
    [ -f "$program" ] || { echo "no $program: build it first" >&2; exit 2; }
done
rm -rf "$OUT"
mkdir -p "$OUT"
unset PULSE_SERVER # both play silently: the sound server's pace is not measured

last=0
for order in $ORDERS; do [ "$order" -gt "$last" ] && last=$order; done
[ "$last" -lt 26 ] || { echo "orders up to 25 only (the show ends at 27)" >&2; exit 2; }

PIDS=()
cleanup() {
    WINEPREFIX="$ROOT/build-windows/x86_64/wineprefix" wineserver -k >/dev/null 2>&1 || true
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT
start_virtual_screen "$WIDTH" "$HEIGHT" "$OUT"

play() { # NAME TABLE COMMAND...: runs the show until the last order measured is over
    local name=$1 table=$2 i pid
    shift 2
    (cd "$OUT" && ALEFEST_FRAME_TIMES=$table exec "$@") >"$OUT/$name.log" 2>&1 &
    pid=$!
    # The table is written afresh at the first frame of every order, with the
    # orders before it: once it holds the last one, that order is over.
    for i in $(seq 1 6000); do
        grep -q "^$last," "$OUT/$table" 2>/dev/null && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    xdotool key Escape
    for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    grep -q "^$last," "$OUT/$table" 2>/dev/null || echo "note: $name did not reach order $last (see $OUT/$name.log)" >&2
}

wine_prefix_up "$ROOT/build-windows/x86_64"
: >"$OUT/load.txt"
play_linux() {
    echo "linux $1 $(cut -d' ' -f1-3 /proc/loadavg)" >>"$OUT/load.txt"
    SDL_AUDIODRIVER=dummy play "linux-$1" "linux-$1.csv" "$LINUX"
}
play_wine() {
    echo "wine $1 $(cut -d' ' -f1-3 /proc/loadavg)" >>"$OUT/load.txt"
    play "wine-$1" "wine-$1.csv" wine "$WINDOWS"
}
for run in $(seq 1 "$RUNS"); do
    # Which goes first changes from run to run, so that a load that grows or
    # falls over the runs does not favour one of them.
    if [ $((run % 2)) -eq 1 ]; then
        echo "run $run of $RUNS: Linux, then Wine, each to the end of order $last" >&2
        play_linux "$run"
        play_wine "$run"
    else
        echo "run $run of $RUNS: Wine, then Linux, each to the end of order $last" >&2
        play_wine "$run"
        play_linux "$run"
    fi
done

python3 - "$OUT" "$RUNS" $ORDERS <<'PY'
import csv, os, statistics, sys
out, runs, orders = sys.argv[1], int(sys.argv[2]), [int(o) for o in sys.argv[3:]]
def table(name):
    rows = {}
    path = os.path.join(out, name)
    if os.path.exists(path):
        for r in csv.DictReader(open(path)):
            rows[int(r["order"])] = (int(r["frames"]), float(r["work_ms"]), float(r["frame_ms"]))
    return rows
runs_of = {p: [table(f"{p}-{i}.csv") for i in range(1, runs + 1)] for p in ("linux", "wine")}
print(f"medians of {runs} runs, {os.environ.get('WIDTH', '1280')} x {os.environ.get('HEIGHT', '1024')},"
      f" LP_NUM_THREADS={os.environ.get('LP_NUM_THREADS')}")
print("| order | Linux frames | Linux work ms | Linux frame ms | Wine frames | Wine work ms | Wine frame ms | work Wine/Linux, median of the runs' |")
print("|---|---|---|---|---|---|---|---|")
for order in orders:
    cells = []
    for p in ("linux", "wine"):
        got = [t[order] for t in runs_of[p] if order in t]
        if not got:
            cells += ["-"] * 3
            continue
        frames = statistics.median(g[0] for g in got)
        work = statistics.median(g[1] for g in got)
        frame = statistics.median(g[2] for g in got)
        cells += [f"{frames:g}", f"{work:.2f}", f"{frame:.2f}"]
    # The ratio within each run (the two programs' runs are next to each
    # other, at much the same load), then their median.
    ratios = [w[order][1] / l[order][1] for l, w in zip(runs_of["linux"], runs_of["wine"])
              if order in l and order in w and l[order][1] > 0]
    ratio = f"{statistics.median(ratios):.2f}" if ratios else "-"
    print(f"| {order} | " + " | ".join(cells) + f" | {ratio} |")
print("load average (1, 5, 15 min) at the start of each program's run:")
print(open(os.path.join(out, "load.txt")).read(), end="")
PY
