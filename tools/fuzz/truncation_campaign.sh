#!/usr/bin/env bash
# Cuts the real modules of the Debian game packages short at random points
# inside their sample data and counts how many of the cut modules xmdeck
# loads (--info) and renders (--wav), and how many of those renders are
# audible; openmpt123, when installed, is counted alongside as a reference.
#   tools/fuzz/truncation_campaign.sh XMDECK [CUTS [SEED]]   (default 318 cuts, seed 23)
# A benchmark of the loader's tolerance, not a test: the figures go in reports.
# Set KEEP_MUTANTS=DIR to keep the cut modules, VERBOSE=1 for a line per cut.
set -eu
XMDECK=$1
CUTS=${2:-318}
SEED=${3:-23}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
u8() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }

# Prints "START END" for each sample's data in the module, walking the file's
# own sizes: the header size, each pattern's packed size, each instrument's
# header size and each sample's byte count.
sample_spans() {
    local f=$1 size pos patterns instruments p i s count headerSize sampleHeaderSize
    size=$(stat -c %s "$f")
    patterns=$(u16 "$f" 70)
    instruments=$(u16 "$f" 72)
    pos=$((60 + $(u32 "$f" 60)))
    for ((p = 0; p < patterns; p++)); do
        pos=$((pos + $(u32 "$f" "$pos") + $(u16 "$f" $((pos + 7)))))
    done
    for ((i = 0; i < (instruments & 255) && pos + 29 <= size; i++)); do
        headerSize=$(u32 "$f" "$pos")
        count=$(u16 "$f" $((pos + 27)))
        if [ "$count" -eq 0 ]; then
            pos=$((pos + headerSize))
            continue
        fi
        sampleHeaderSize=$(u32 "$f" $((pos + 29)))
        pos=$((pos + headerSize))
        local lengths=()
        for ((s = 0; s < count; s++)); do
            lengths+=("$(u32 "$f" $((pos + s * sampleHeaderSize)))")
        done
        pos=$((pos + count * sampleHeaderSize))
        for length in "${lengths[@]}"; do
            [ "$length" -gt 1 ] && echo "$pos $((pos + length))"
            pos=$((pos + length))
        done
    done
}

mapfile -t MODULES < <(dpkg -L heroes-sound-tracks solarwolf vodovod 2>/dev/null | grep '\.xm$' | sort)
[ ${#MODULES[@]} -gt 0 ] || { echo "no modules: install heroes-sound-tracks solarwolf vodovod" >&2; exit 1; }
for m in "${!MODULES[@]}"; do sample_spans "${MODULES[$m]}" >"$WORK/spans$m"; done

# The cuts: module k mod N, at a point drawn evenly from the inside of its
# sample data (never on a sample's first or last byte).
awk -v cuts="$CUTS" -v seed="$SEED" -v n=${#MODULES[@]} -v work="$WORK" 'BEGIN {
    srand(seed)
    for (k = 0; k < cuts; k++) {
        m = k % n; total = 0; spans = 0
        file = work "/spans" m
        while ((getline line < file) > 0) {
            split(line, f, " "); spans++; from[spans] = f[1] + 1; inside[spans] = f[2] - f[1] - 1
            total += inside[spans]
        }
        close(file)
        r = int(rand() * total)
        for (s = 1; s <= spans && r >= inside[s]; s++) r -= inside[s]
        print m, from[s] + r
    }
}' >"$WORK/cuts"

loaded=0 rendered=0 audible=0 reference=0 total=0
while read -r m cut <&3; do
    total=$((total + 1))
    mutant="$WORK/cut.xm"
    head -c "$cut" "${MODULES[$m]}" >"$mutant"
    if [ -n "${KEEP_MUTANTS:-}" ]; then cp "$mutant" "$KEEP_MUTANTS/$(basename "${MODULES[$m]}" .xm)_$cut.xm"; fi
    if [ -x /usr/bin/openmpt123 ] && /usr/bin/openmpt123 --batch --info "$mutant" </dev/null >/dev/null 2>&1; then
        reference=$((reference + 1))
    fi
    if ! "$XMDECK" --info "$mutant" </dev/null >/dev/null 2>&1; then
        if [ -n "${VERBOSE:-}" ]; then echo "${MODULES[$m]} cut at $cut: rejected"; fi
        continue
    fi
    loaded=$((loaded + 1))
    "$XMDECK" --wav "$WORK/cut.wav" --seconds 10 "$mutant" </dev/null >/dev/null 2>&1 || continue
    rendered=$((rendered + 1))
    # Audible: louder than -60 dBFS somewhere in the first ten seconds.
    peak=$(ffmpeg -hide_banner -nostats -i "$WORK/cut.wav" -af volumedetect -f null - </dev/null 2>&1 |
        sed -n 's/.*max_volume: \(-\?[0-9.]*\|-inf\) dB.*/\1/p')
    if [ -n "$peak" ] && [ "$peak" != "-inf" ] && awk -v p="$peak" 'BEGIN { exit !(p > -60) }'; then
        audible=$((audible + 1))
    fi
    if [ -n "${VERBOSE:-}" ]; then echo "${MODULES[$m]} cut at $cut: rendered, peak $peak dB"; fi
done 3<"$WORK/cuts"

echo "cut modules: $total (seed $SEED, ${#MODULES[@]} modules)"
echo "loaded (--info): $loaded"
echo "rendered (--wav, 10 s): $rendered"
echo "audible renders: $audible"
[ -x /usr/bin/openmpt123 ] && echo "loaded by openmpt123: $reference"
exit 0
