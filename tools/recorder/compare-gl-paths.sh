#!/bin/sh
# Records the whole show lossless with two builds, by default build/ (the
# system's OpenGL 1.1) and build-gles2/ (the OpenGL ES 2 layer), and
# compares every frame: the PSNR of each frame pair (ffmpeg's psnr filter),
# the lowest and the median over the show and for each song order, the 10
# worst frames with their position, and a side-by-side picture of each of
# those (OpenGL 1.1 left, the layer right). Fails when a frame is under
# 35 dB or the recordings differ in length.
#
#   tools/recorder/compare-gl-paths.sh [GL11 [GLES2 [OUT_DIR]]]
#
# GL11 and GLES2 are build directories to record with, or recordings made
# before (an .mkv from alefest-record --lossless; its --log CSV is looked
# for beside it, as NAME.log.csv or log.csv). OUT_DIR gets the recordings,
# their logs and reports, psnr.log (one line per frame), psnr.txt (the
# figures) and worst-NN-frameF-orderO-rowR.png. LP_NUM_THREADS (default 4) sets the
# cores Mesa draws with.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
a=${1:-$here/build}
b=${2:-$here/build-gles2}
out=${3:-$here/build-gles2/gl-paths}
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
mkdir -p "$out"

# side NAME SOURCE: leaves $out/NAME.mkv and $out/NAME.log.csv.
side() {
    if [ -d "$2" ]; then
        rec=$2/tools/recorder/alefest-record
        [ -x "$rec" ] || { echo "compare-gl-paths.sh: no $rec" >&2; exit 1; }
        "$rec" --quiet --lossless --log "$out/$1.log.csv" --report "$out/$1.report.csv" \
            "$out/$1.mkv" > "$out/$1.out"
    else
        [ -f "$2" ] || { echo "compare-gl-paths.sh: no build or recording $2" >&2; exit 1; }
        ln -sf "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")" "$out/$1.mkv"
        for log in "${2%.mkv}.log.csv" "$(dirname "$2")/log.csv"; do
            if [ -f "$log" ]; then
                cp "$log" "$out/$1.log.csv"
                break
            fi
        done
    fi
}

side gl11 "$a" &
first=$!
side gles2 "$b"
wait $first

# The same frames at the same song positions on both sides.
for s in gl11 gles2; do
    [ -f "$out/$s.log.csv" ] && cut -d, -f1,4-6 "$out/$s.log.csv" > "$out/$s.positions"
done
if [ -f "$out/gl11.positions" ] && [ -f "$out/gles2.positions" ]; then
    cmp -s "$out/gl11.positions" "$out/gles2.positions" || {
        echo "the two recordings show different frames at different song positions" >&2
        exit 1
    }
fi
count() {
    ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets \
        -of csv=p=0 "$1"
}
na=$(count "$out/gl11.mkv")
nb=$(count "$out/gles2.mkv")
[ "$na" = "$nb" ] || { echo "the recordings have $na and $nb frames" >&2; exit 1; }

# In PSNR_JOBS pieces at once (default 4); every frame of an FFV1 file can
# be seeked to. Frame n is stamped at n x 15.625 ms rounded to the
# millisecond: seeking to a millisecond before that lands on it.
seek() { awk -v n="$1" 'BEGIN { t = n * 15.625 - 1; printf "%.3f", (t < 0 ? 0 : t) / 1000 }'; }
jobs=${PSNR_JOBS:-4}
size=$(((na + jobs - 1) / jobs))
pids=
for j in $(seq 0 $((jobs - 1))); do
    t=$(seek $((j * size)))
    # Read no further than the piece (and a frame): trim alone would let
    # ffmpeg decode both files to their ends.
    d=$(awk -v n="$size" 'BEGIN { printf "%.3f", (n + 1) * 15.625 / 1000 }')
    ffmpeg -nostdin -loglevel error -ss "$t" -t "$d" -i "$out/gl11.mkv" -ss "$t" -t "$d" -i "$out/gles2.mkv" \
        -lavfi "[0:v]trim=end_frame=$size[a];[1:v]trim=end_frame=$size[b];[a][b]psnr=stats_file=$out/psnr.$j" \
        -f null - &
    pids="$pids $!"
done
for p in $pids; do wait "$p"; done
for j in $(seq 0 $((jobs - 1))); do
    awk -v base=$((j * size)) '{ sub(/^n:[0-9]+/, "n:" (substr($1, 3) + base)); print }' "$out/psnr.$j"
    rm -f "$out/psnr.$j"
done > "$out/psnr.log"
[ "$(wc -l < "$out/psnr.log")" = "$na" ] || { echo "the PSNR of some frames is missing" >&2; exit 1; }

# frame psnr order row, frames counted from 0; identical frames are "inf",
# counted as 999 dB.
log=$out/gles2.log.csv
[ -f "$log" ] || log=$out/gl11.log.csv
awk -v logfile="$log" '
    BEGIN {
        while ((getline line < logfile) > 0) {
            split(line, f, ",")
            if (f[1] ~ /^[0-9]+$/) { order[f[1]] = f[5]; row[f[1]] = f[6] }
        }
    }
    {
        n = -1; p = -1
        for (i = 1; i <= NF; ++i) {
            split($i, kv, ":")
            if (kv[1] == "n") n = kv[2] - 1
            if (kv[1] == "psnr_avg") p = (kv[2] == "inf" ? 999 : kv[2])
        }
        o = (n in order) ? order[n] : "?"
        r = (n in row) ? row[n] : "?"
        print n, p, o, r
    }' "$out/psnr.log" > "$out/frames.txt"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
{
    echo "frames: $na"
    echo "lowest PSNR: $(cut -d' ' -f2 "$out/frames.txt" | sort -n | head -1) dB"
    echo "median PSNR: $(cut -d' ' -f2 "$out/frames.txt" | median) dB (999 = identical)"
    echo "frames under 35 dB: $(awk '$2 < 35' "$out/frames.txt" | wc -l)"
    echo "per order (-1 = console): frames, lowest, median dB"
    for o in $(cut -d' ' -f3 "$out/frames.txt" | sort -n | uniq); do
        awk -v o="$o" '$3 == o { print $2 }' "$out/frames.txt" > "$out/order.tmp"
        printf '  order %3s  %5d  %7.2f  %7.2f\n' "$o" "$(wc -l < "$out/order.tmp")" \
            "$(sort -n "$out/order.tmp" | head -1)" "$(median < "$out/order.tmp")"
    done
    rm -f "$out/order.tmp"
    echo "the 10 worst frames: frame, PSNR dB, order, row"
    sort -k2,2n "$out/frames.txt" | head -10 | awk '{ print "  " $0 }'
} | tee "$out/psnr.txt"

# The worst frames side by side.
rm -f "$out"/worst-*.png
rank=1
sort -k2,2n "$out/frames.txt" | head -10 | while read -r f p o r; do
    t=$(seek "$f")
    name=$(printf '%s/worst-%02d-frame%s-order%s-row%s.png' "$out" "$rank" "$f" "$o" "$r")
    ffmpeg -nostdin -loglevel error -y -ss "$t" -i "$out/gl11.mkv" -ss "$t" -i "$out/gles2.mkv" \
        -filter_complex "[0:v]trim=end_frame=1[a];[1:v]trim=end_frame=1[b];[a][b]hstack" \
        -frames:v 1 "$name"
    rank=$((rank + 1))
done
ls "$out"/worst-*.png

lowest=$(cut -d' ' -f2 "$out/frames.txt" | sort -n | head -1)
awk -v l="$lowest" 'BEGIN { exit !(l >= 35) }'
