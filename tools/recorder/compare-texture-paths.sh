#!/bin/sh
# Records the show with two builds (by default build/, the SOIL texture path,
# and build-stb/, the stb one) and holds them side by side at 30 positions:
# three console frames (the ends of steps -1, 4 and 7, as on the contact
# sheet) and row 32 of every song order 0 to 26. Prints the PSNR of each
# pair and the lowest, and fails when a pair is under 35 dB or the two
# recordings have different frame counts.
#
#   tools/recorder/compare-texture-paths.sh [BUILD_A [BUILD_B [OUT_DIR]]]
#
# Leaves both sets of stills, their contact sheets and reports, and a
# side-by-side picture of each pair in OUT_DIR (a left, b right). With
# COMPARE_ONLY=1 the stills already in OUT_DIR are compared again.
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
a=${1:-$here/build}
b=${2:-$here/build-stb}
out=${3:-$here/build-stb/texture-paths}
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
at=$(seq -s, -f "%g:32" 0 26)
console="401 653 1085"

record() { # BUILD DIR
    rec=$1/tools/recorder/alefest-record
    [ -x "$rec" ] || { echo "compare-texture-paths.sh: no $rec" >&2; exit 1; }
    mkdir -p "$2/cons"
    "$rec" --quiet --stills "$2/stills" --at "$at" --contact-sheet "$2/sheet.png" --report "$2/report.csv" \
        > "$2/record.out"
    "$rec" --quiet --lossless --frames 1123 "$2/console.mkv" > "$2/console.out"
    sel=$(for f in $console; do printf 'eq(n\\,%s)+' "$f"; done | sed 's/+$//')
    ffmpeg -nostdin -loglevel error -y -i "$2/console.mkv" -vf "select=$sel" -vsync 0 "$2/cons/c%d.png"
    rm -f "$2/console.mkv"
}

if [ "${COMPARE_ONLY:-0}" != 1 ]; then
    record "$a" "$out/a" &
    first=$!
    record "$b" "$out/b"
    wait $first
fi

for side in a b; do cut -d, -f1,2 "$out/$side/report.csv" > "$out/$side/frames.csv"; done
cmp -s "$out/a/frames.csv" "$out/b/frames.csv" || {
    echo "the two recordings have different frame counts per part" >&2
    exit 1
}

pairs() {
    i=1
    for f in $console; do echo "console-f$f cons/c$i.png"; i=$((i + 1)); done
    for o in $(seq -w 0 26); do echo "order$o stills/order$o-row32.png"; done
}
pairs | while read -r name file; do
    p=$(ffmpeg -nostdin -hide_banner -i "$out/a/$file" -i "$out/b/$file" -lavfi "[0][1]psnr" -f null - 2>&1 |
        sed -n 's/.*average:\([0-9.inf]*\).*/\1/p')
    ffmpeg -nostdin -loglevel error -y -i "$out/a/$file" -i "$out/b/$file" -filter_complex "hstack" "$out/$name.png"
    echo "$name $p"
done | tee "$out/psnr.txt"
lowest=$(awk '$2 != "inf" { print $2 }' "$out/psnr.txt" | sort -n | head -1)
echo "lowest PSNR ${lowest:-inf} dB"
awk -v l="${lowest:-999}" 'BEGIN { exit !(l >= 35) }'
