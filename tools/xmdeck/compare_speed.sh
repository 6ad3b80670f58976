#!/bin/bash
# xmdeck --wav against two other players of the format, openmpt123 and xmp
# (both at 48 kHz with linear interpolation), as a user comparing them would
# time them: the whole process, one file at a time, the WAV written to a RAM
# disk. Each player renders each file RUNS times (default 5); the medians of
# the wall time and of the CPU time (user + system, every thread) are summed
# over the files.
# Usage: tools/xmdeck/compare_speed.sh XMDECK [MODULE...]
#        (default modules: the XM files of Debian's game packages)
set -u
xmdeck=${1:?usage: compare_speed.sh XMDECK [MODULE...]}
shift
[ $# -gt 0 ] || set -- /usr/share/games/heroes/mod/*.xm /usr/share/games/solarwolf/data/music/*.xm /usr/share/games/vodovod/*.xm
runs=${RUNS:-5}
for tool in openmpt123 xmp; do
    command -v $tool >/dev/null || { echo "compare_speed.sh: $tool is not installed (apt-get install $tool)" >&2; exit 1; }
done
ram=${RAMDISK:-/dev/shm}
out=$(mktemp -d "$ram/compare_speed.XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT

render() {
    case $1 in
        xmdeck) "$xmdeck" --wav "$out/xmdeck.wav" "$2" ;;
        openmpt123) openmpt123 --batch -q --no-float --samplerate 48000 --filter 2 --force --output "$out/openmpt123.wav" "$2" ;;
        xmp) xmp -q -f 48000 -i linear -o "$out/xmp.wav" "$2" ;;
    esac >/dev/null 2>&1
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

declare -A wallSum cpuSum
players="xmdeck openmpt123 xmp"
printf '%-18s' "ms (wall/cpu)"; for p in $players; do printf '%22s' "$p"; done; echo
TIMEFORMAT='%3R %3U %3S'
for f in "$@"; do
    printf '%-18s' "$(basename "$f")"
    for p in $players; do
        walls=(); cpus=()
        for ((i = 0; i < runs; i++)); do
            rm -f "$out"/*.wav # every run writes a new file, as a user's would
            read -r real user sys < <({ time render $p "$f"; } 2>&1)
            walls+=($(awk -v r=$real 'BEGIN { printf "%.1f", r * 1000 }'))
            cpus+=($(awk -v u=$user -v s=$sys 'BEGIN { printf "%.1f", (u + s) * 1000 }'))
        done
        w=$(median "${walls[@]}"); c=$(median "${cpus[@]}")
        wallSum[$p]=$(awk -v a=${wallSum[$p]:-0} -v b=$w 'BEGIN { print a + b }')
        cpuSum[$p]=$(awk -v a=${cpuSum[$p]:-0} -v b=$c 'BEGIN { print a + b }')
        printf '%22s' "$w/$c"
    done
    echo
done
printf '%-18s' "total"; for p in $players; do printf '%22s' "${wallSum[$p]}/${cpuSum[$p]}"; done; echo
awk -v w=${wallSum[xmdeck]} -v c=${cpuSum[xmdeck]} -v mw=${wallSum[openmpt123]} -v mc=${cpuSum[openmpt123]} \
    -v xw=${wallSum[xmp]} -v xc=${cpuSum[xmp]} 'BEGIN {
    fw = mw < xw ? mw : xw; fc = mc < xc ? mc : xc
    printf "the faster of the others takes %.2fx the wall time and %.2fx the CPU time of xmdeck\n", fw / w, fc / c
}'
