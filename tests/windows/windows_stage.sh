#!/usr/bin/env bash
# The Windows stage of test.sh: the cross-built programs under Wine.
#   1. the unit tests of both builds (ctest, through wine-run.sh), with no
#      sound server: the silent stand-in plays;
#   2. the real 64-bit alefest.exe in a virtual X display with a small window
#      manager: the window titled Alefest01 covers the screen, the console at
#      three steps looks as the Linux build's does (at the same second, or a
#      little earlier where Wine draws more slowly), the clipboard holds the
#      poll address while Wine runs, Esc and a close request end it with 0;
#      the 32-bit alefest.exe: the console and Esc;
#   3. with a PulseAudio null sink as the sound server: the Win32 backend's
#      tests on the real waveOut device, then the whole show, once, which
#      ends by itself with 0, with the audio captured from the sink and
#      compared with the offline render of the embedded module (a failure
#      unless STRICT_AUDIO=0 makes it a figure).
# Grabs and logs go to build-windows/test-output/. Run by test.sh after
# build-windows.sh; ROOT is the source tree.
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/tests/windows/wine-prefix.sh"
OUT=$ROOT/build-windows/test-output
rm -rf "$OUT"
mkdir -p "$OUT"
status=0
fail() { echo "FAIL: $*"; status=1; }
pass() { echo "ok: $*"; }
WIDTH=1280
HEIGHT=1024
have_wine32() { dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; }

started=$(date +%s)
PIDS=()
cleanup() {
    for dir in "$ROOT"/build-windows/*/; do
        WINEPREFIX="$dir/wineprefix" wineserver -k >/dev/null 2>&1 || true
    done
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT

# What ctest logged of one test's run (it logs the output of failed tests).
test_output() { # LOG NAME
    awk -v name="$2" '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { on = index($0, ": " name " ") > 0; next }
        /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { on = 0 }
        on' "$1"
}

# run_wine_ctest LOG WHAT BUILD_DIR [ctest args...]: runs the tests and passes
# or fails WHAT. A test that failed with its own verdict fails at once. Under
# a loaded machine a Wine process now and then ends badly after, or before,
# its test has run (a test that printed its PASSED and then never exited has
# been seen): such a test runs once more, alone, and the log says so.
run_wine_ctest() {
    local log=$1 what=$2 dir=$3
    shift 3
    if ctest --test-dir "$dir" --output-on-failure "$@" >"$log" 2>&1; then
        pass "$what: $(grep -o '[0-9]*% tests passed.*' "$log" | head -1)"
        return
    fi
    local failed name again ok=1
    failed=$(sed -n '/The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \(.*\) ([A-Za-z ]*)$/\1/p' "$log")
    if [ -z "$failed" ]; then
        tail -n 30 "$log"
        fail "$what"
        return
    fi
    for name in $failed; do
        echo "-- $name failed; as it ran:"
        test_output "$log" "$name" | tail -n 40
        if test_output "$log" "$name" | grep -q '^\[  FAILED  \]'; then
            ok=0
            continue
        fi
        again=$log.again
        if ctest --test-dir "$dir" --output-on-failure --timeout 120 \
            -R "^$(printf '%s' "$name" | sed 's/[]\\.*^$+?(){}|[]/\\&/g')\$" >"$again" 2>&1 &&
            grep -q '100% tests passed' "$again"; then
            echo "note: $name failed without a failed check of its own (its Wine process ended badly) and passed when run again"
        else
            tail -n 30 "$again"
            ok=0
        fi
    done
    [ "$ok" = 1 ] && pass "$what: every test passed, some on a second run (above)" || fail "$what"
}

echo "-- unit tests under Wine, no sound server"
unset PULSE_SERVER
for arch in x86_64 i686; do
    if [ "$arch" = i686 ] && ! have_wine32; then
        echo "note: no wine32 here: the 32-bit tests are built but not run"
        continue
    fi
    run_wine_ctest "$OUT/ctest-$arch.log" "$arch unit tests" "$ROOT/build-windows/$arch" -j 8 --timeout 120
done

echo "-- xmdeck.exe writes its WAV over an older one and never over its module"
xmdeck_check() (
    cd "$OUT" || exit 1
    local exe=$ROOT/build-windows/x86_64/tools/xmdeck/xmdeck.exe
    cp "$ROOT/assets/data/alefest.xm" song.xm || exit 1
    wine "$exe" --wav song.wav --seconds 1 song.xm >xmdeck.log 2>&1 || { echo "first WAV"; exit 1; }
    wine "$exe" --wav song.wav --seconds 2 song.xm >>xmdeck.log 2>&1 || { echo "WAV over an older one"; exit 1; }
    [ "$(stat -c %s song.wav)" -eq $((44 + 2 * 48000 * 4)) ] || { echo "WAV of 2 s has the wrong size"; exit 1; }
    wine "$exe" --wav "Z:$OUT/song.xm" song.xm >>xmdeck.log 2>&1
    [ $? -eq 2 ] || { echo "the module itself as the output was not refused"; exit 1; }
    cmp -s song.xm "$ROOT/assets/data/alefest.xm" || { echo "the module was changed"; exit 1; }
    ls | grep -q partial && { echo "a temporary WAV was left"; exit 1; }
    exit 0
)
wine_prefix_up "$ROOT/build-windows/x86_64"
if why=$(xmdeck_check); then
    pass "xmdeck.exe: a WAV over an older one, the module itself refused"
else
    fail "xmdeck.exe: $why (see $OUT/xmdeck.log)"
fi

echo "-- the real program in a virtual display"
exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 ${WIDTH}x${HEIGHT}x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
PIDS+=($!)
read -r -t 20 number <&5 || { fail "Xvfb did not start"; exit 1; }
export DISPLAY=:$number
# Without a window manager a maximised popup keeps its 1024 x 768.
matchbox-window-manager -use_titlebar no >"$OUT/wm.log" 2>&1 &
PIDS+=($!)
sleep 1

grab() { # NAME: the screen as NAME.png (to look at) and NAME.rgb (to compare)
    ffmpeg -nostdin -loglevel error -y -f x11grab -video_size ${WIDTH}x${HEIGHT} -i "$DISPLAY" -frames:v 1 \
        -f rawvideo -pix_fmt rgb24 "$OUT/$1.rgb" && ffmpeg -nostdin -loglevel error -y -f rawvideo \
        -pix_fmt rgb24 -video_size ${WIDTH}x${HEIGHT} -i "$OUT/$1.rgb" "$OUT/$1.png"
}
centre_is_black() {
    local px
    px=$(ffmpeg -nostdin -loglevel error -f x11grab -video_size 1x1 -i "$DISPLAY+$((WIDTH / 2)),$((HEIGHT / 3))" \
        -frames:v 1 -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | tr -s ' ')
    [ -z "$px" ] || [ "$px" = " 0 0 0" ]
}
wait_window() { # PID: prints the id of the window titled Alefest01
    local i id
    for i in $(seq 1 200); do
        id=$(xdotool search --name '^Alefest01$' 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
wait_first_frame() { # PID: until the console's first frame replaces the black window
    local i
    for i in $(seq 1 300); do
        centre_is_black || return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
wait_exit() { # PID SECONDS: the exit code, or 124 after SECONDS
    local i
    for i in $(seq 1 $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
        sleep 0.1
    done
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 124
}
CONSOLE_STEPS=(3 9 12) # seconds after the first frame: typing, the listing, typing again
# The console moves on by drawn frames, not by the clock: a program that
# draws fewer frames a second (Wine on a loaded machine) is behind in its
# typing at the same second. The Linux build is therefore also grabbed up to
# LAG_STEPS earlier, and a Windows grab is compared with the nearest of them.
LAG_STEPS=(1.5 1 0.5)
console_grabs() { # PREFIX PID ANCHOR [earlier]: EARLIER also grabs at each lag
    local at lag
    for at in "${CONSOLE_STEPS[@]}"; do
        if [ "${4:-}" = earlier ]; then
            for lag in "${LAG_STEPS[@]}"; do
                sleep "$(python3 -c "import time; print(max(0, $3 + $at - $lag - time.time()))")"
                grab "$1-console-$at-$lag"
            done
        fi
        sleep "$(python3 -c "import time; print(max(0, $3 + $at - time.time()))")"
        grab "$1-console-$at"
    done
}

POLL=$(sed -n 's/^PollAddress:STRING=//p' "$ROOT/build-windows/x86_64/CMakeCache.txt")
LINUX=${ALEFEST_LINUX_BUILD:-$ROOT/build/app/alefest}
if [ -x "$LINUX" ]; then
    SDL_AUDIODRIVER=dummy "$LINUX" >"$OUT/linux.log" 2>&1 &
    pid=$!
    if wait_window $pid >/dev/null && wait_first_frame $pid; then
        console_grabs linux $pid "$(date +%s.%N)" earlier
    fi
    xdotool key Escape
    wait_exit $pid 20 || fail "the Linux build did not end on Esc"
else
    echo "note: no Linux build at $LINUX: the console is not compared"
fi

windows_run() { # ARCH LABEL [sound]: starts alefest.exe; sets pid
    wine_prefix_up "$ROOT/build-windows/$1"
    (cd "$OUT" && exec wine "$ROOT/build-windows/$1/app/alefest.exe") >"$OUT/$2.log" 2>&1 &
    pid=$!
}
check_window() { # ID LABEL
    local geometry
    geometry=$(xdotool getwindowgeometry "$1" | tr -d ' ')
    if echo "$geometry" | grep -q "Geometry:${WIDTH}x${HEIGHT}"; then
        pass "$2: the window covers the ${WIDTH} x ${HEIGHT} screen"
    else
        fail "$2: the window is not the screen's size: $geometry"
    fi
}
compare_console() { # ARCH: each grab against the Linux build's at the same second, or a little earlier
    local at lag result first
    [ -x "$LINUX" ] || return 0
    for at in "${CONSOLE_STEPS[@]}"; do
        first=
        for lag in 0 "${LAG_STEPS[@]}"; do
            local linux_grab="$OUT/linux-console-$at.rgb"
            [ "$lag" = 0 ] || linux_grab="$OUT/linux-console-$at-$lag.rgb"
            if result=$(python3 "$ROOT/tests/windows/compare_screens.py" "$linux_grab" \
                "$OUT/$1-console-$at.rgb" $WIDTH $HEIGHT); then
                pass "$1 console at ${at} s equals the Linux build's at $(python3 -c "print($at - $lag)") s: $result"
                continue 2
            fi
            [ -n "$first" ] || first=$result
        done
        fail "$1 console at ${at} s differs from the Linux build's at ${at} s and up to ${LAG_STEPS[0]} s before: $first"
    done
}

for arch in x86_64 i686; do
    if [ "$arch" = i686 ] && ! have_wine32; then continue; fi
    windows_run $arch "$arch-console"
    if id=$(wait_window $pid) && wait_first_frame $pid; then
        console_grabs $arch $pid "$(date +%s.%N)"
        check_window "$id" $arch
        clip=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
        [ "$clip" = "$POLL" ] && pass "$arch: the clipboard holds $POLL" ||
            fail "$arch: the clipboard holds '$clip', not '$POLL'"
        xdotool key Escape
        wait_exit $pid 20
        rc=$?
        [ $rc -eq 0 ] && pass "$arch: Esc ends it with 0" || fail "$arch: Esc gave exit code $rc"
        compare_console $arch
    else
        fail "$arch: no window titled Alefest01 with a first frame"
        wait_exit $pid 1
    fi
done

windows_run x86_64 close
if id=$(wait_window $pid) && wait_first_frame $pid; then
    sleep 1
    # The window manager's close request (WM_DELETE_WINDOW), as a title
    # bar's close button sends it.
    wmctrl -c Alefest01
    wait_exit $pid 20
    rc=$?
    [ $rc -eq 0 ] && pass "x86_64: a close request ends it with 0" || fail "x86_64: a close request gave $rc"
else
    fail "close run: no window"
    wait_exit $pid 1
fi

echo "-- sound through a PulseAudio null sink, and the whole show"
# The audio comparison's own check, on a made-up song that repeats a passage.
if why=$(/usr/bin/python3 "$ROOT/tests/windows/compare_audio_test.py"); then
    pass "the audio comparison finds a repeated passage's pieces and a stall: $why"
else
    fail "the audio comparison's own check: $why"
fi
export PULSE_RUNTIME_PATH=$OUT/pulse
mkdir -p "$PULSE_RUNTIME_PATH"
capture=""
if command -v pulseaudio >/dev/null && command -v parec >/dev/null; then
    # At debug level the server logs every underrun of its clients: their
    # count is printed with the audio comparison.
    pulseaudio -vvvv -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
        -L "module-null-sink sink_name=alefest rate=48000 channels=2" \
        -L "module-native-protocol-unix socket=$PULSE_RUNTIME_PATH/native auth-anonymous=1" \
        >"$OUT/pulseaudio.log" 2>&1 &
    PIDS+=($!)
    export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
    for i in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl set-default-sink alefest >/dev/null 2>&1
    if pactl info >/dev/null 2>&1; then
        run_wine_ctest "$OUT/ctest-sound.log" "Win32 backend tests on the real waveOut device" \
            "$ROOT/build-windows/x86_64" -R '^Win32' --timeout 60
        capture=$OUT/capture.raw
    else
        echo "note: the PulseAudio server did not start: the whole show plays silently"
        unset PULSE_SERVER
    fi
else
    echo "note: no pulseaudio here: the whole show plays silently"
fi

# Wine's pulse client keeps only some 10 to 25 ms of audio queued at the
# server, so any wait of its threads longer than that (they all run at the
# normal priority under Wine, the output thread's time-critical one
# included) is an underrun: the null sink plays silence there and the
# stream's clock, and with it the song, stands still. Asking for a 200 ms
# queue makes underruns far rarer on a loaded machine.
PULSE_LATENCY_MSEC=${PULSE_LATENCY_MSEC:-200} windows_run x86_64 show
show_start=$(date +%s.%N)
if [ -n "$capture" ]; then
    parec -d alefest.monitor --raw --format=s16le --rate=48000 --channels=2 >"$capture" &
    PIDS+=($!)
    parec_pid=$!
fi
if wait_window $pid >/dev/null && wait_first_frame $pid; then
    first=$(date +%s.%N)
    # The middle of orders 2 and 8, from the 64 frames a second of the show.
    for shot in "order-2 36.7" "order-8 81.8"; do
        set -- $shot
        sleep "$(python3 -c "import time; print(max(0, $first + $2 - time.time()))")"
        grab "x86_64-$1"
    done
    wait_exit $pid 330
    rc=$?
    took=$(python3 -c "import time; print(round(time.time() - $first, 1))")
    [ $rc -eq 0 ] && pass "the whole show ended by itself with 0, $took s after its first frame" ||
        fail "the whole show gave exit code $rc after $took s"
    # The song takes 219 s after the console's 17.5 s: a show that ended
    # sooner did not wait for order 27. (Longer is allowed: through a sound
    # server that is starved of time the song plays at the pace its audio
    # is heard, stalls included.)
    python3 -c "import sys; sys.exit(0 if $took >= 225 else 1)" ||
        fail "the show took $took s, less than the song's 237"
else
    fail "show run: no window"
    wait_exit $pid 1
fi
if [ -n "$capture" ]; then
    kill "$parec_pid" 2>/dev/null
    wine_prefix_up "$ROOT/build-windows/x86_64"
    (cd "$OUT" && wine "$ROOT/build-windows/x86_64/tools/xmdeck/xmdeck.exe" --demo-quirks --wav render.wav \
        "Z:$ROOT/assets/data/alefest.xm") >"$OUT/render.log" 2>&1
    # Debian's python3 (with python3-numpy), not another one earlier on PATH.
    underruns=$(grep -c 'Implicit underrun' "$OUT/pulseaudio.log")
    echo "the sound server reported $underruns underruns of its clients; load average $(cut -d' ' -f1-3 /proc/loadavg)"
    if result=$(/usr/bin/python3 "$ROOT/tests/windows/compare_audio.py" "$capture" "$OUT/render.wav"); then
        pass "captured audio matches the offline render: $result"
    else
        # A machine so loaded that the sound server's clients miss their
        # turns all the time (the Linux build's SDL output into the same
        # sink too) can spoil the capture: STRICT_AUDIO=0 makes this a
        # figure to read there.
        if [ "${STRICT_AUDIO:-1}" = 1 ]; then
            fail "captured audio does not match the offline render: $result"
        else
            echo "note: captured audio does not match the offline render: $result"
        fi
    fi
fi

echo "Windows stage: $(($(date +%s) - started)) s"
exit $status
