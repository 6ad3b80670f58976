#!/bin/sh
# Records the whole show (console and music up to order 27) and prints where
# the time goes and the per-order draw-time table, with Mesa's software
# renderer on two cores unless LP_NUM_THREADS says otherwise. Every scene is
# held to a median draw time under 15.6 ms per order (64 frames a second)
# in this table.
#
#   tools/recorder/benchmark.sh [BUILD_DIR [OUT_DIR]]
#
# Writes OUT_DIR/show.mp4, show-contact-sheet.png, draw-times.csv and
# summary.txt (the recorder's table and timings). A second pass without a
# video file (stills of nothing, only the report) shows what drawing alone
# costs; skip it with QUICK=1.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
out=${2:-$build/recorder-benchmark}
recorder=$build/tools/recorder/alefest-record
[ -x "$recorder" ] || { echo "benchmark.sh: no $recorder (build the alefest-record target first)" >&2; exit 1; }
mkdir -p "$out"
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
echo "LP_NUM_THREADS=$LP_NUM_THREADS, $(nproc) cores, $(date -u +%Y-%m-%dT%H:%MZ)" | tee "$out/summary.txt"

echo "== the whole show to H.264 + AAC" | tee -a "$out/summary.txt"
"$recorder" --quiet --contact-sheet "$out/show-contact-sheet.png" --report "$out/draw-times.csv" \
    "$out/show.mp4" | tee -a "$out/summary.txt"

if [ "${QUICK:-0}" != 1 ]; then
    echo "== the whole show drawn and timed, no video file" | tee -a "$out/summary.txt"
    "$recorder" --quiet --report "$out/draw-times-no-video.csv" | tee -a "$out/summary.txt"
fi
ffprobe -v error -show_entries stream=codec_name,width,height,r_frame_rate,sample_rate,channels,duration \
    -of compact=p=0 "$out/show.mp4" | tee -a "$out/summary.txt"
