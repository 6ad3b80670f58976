#!/bin/bash
# CPU time each thread of xmdeck uses while a module plays on SDL's dummy
# driver (real-time rate, no sound), over 20 seconds after a 2-second start.
# The output thread is the second thread named xmdeck.
# Usage: tools/xmdeck/measure_cpu.sh XMDECK MODULE
xmdeck=${1:?usage: measure_cpu.sh XMDECK MODULE}
SDL_AUDIODRIVER=dummy "$xmdeck" --loop "${2:?no module}" </dev/null >/dev/null &
pid=$!
sleep 2
declare -A before
for t in /proc/$pid/task/*; do before[${t##*/}]=$(cut -d' ' -f1 "$t/schedstat"); done
sleep 20
for t in /proc/$pid/task/*; do
    id=${t##*/}
    now=$(cut -d' ' -f1 "$t/schedstat")
    ns=$((now - ${before[$id]:-0}))
    echo "thread $id ($(cat "$t/comm")): $((ns / 1000000)) ms of CPU in 20 s, $(awk -v n=$ns 'BEGIN { printf "%.2f", n / 2e8 }')% of one core"
done
kill $pid
wait $pid 2>/dev/null
