#!/bin/sh
# Rendering speed of xmdeck --wav against real time on the given modules
# (default: the XM files of Debian's game packages): the median of three runs.
# Usage: tools/xmdeck/measure_speed.sh XMDECK [MODULE...]
xmdeck=${1:?usage: measure_speed.sh XMDECK [MODULE...]}
shift
[ $# -gt 0 ] || set -- /usr/share/games/heroes/mod/*.xm /usr/share/games/solarwolf/data/music/*.xm /usr/share/games/vodovod/*.xm
out=$(mktemp --suffix=.wav)
for f in "$@"; do
    times=""
    for i in 1 2 3; do
        start=$(date +%s%N)
        "$xmdeck" --wav "$out" "$f" || exit 1
        end=$(date +%s%N)
        times="$times $(( (end - start) / 1000000 ))"
    done
    median=$(printf '%s\n' $times | sort -n | sed -n 2p)
    bytes=$(stat -c %s "$out")
    awk -v f="$f" -v b="$bytes" -v m="$median" \
        'BEGIN { s = (b - 44) / 192000; printf "%-50s %7.1f s of audio in %6d ms: %5.0fx real time\n", f, s, m, s * 1000 / m }'
done
rm -f "$out"
