# Sourced by the benchmarks that play the real show on a virtual screen.
#
# start_virtual_screen WIDTH HEIGHT LOGDIR: starts Xvfb at WIDTH x HEIGHT and
# a small window manager (which gives a maximised popup the whole screen),
# exports DISPLAY, and adds both processes to the caller's PIDS array for
# its cleanup. Exits the caller when Xvfb does not come up.
start_virtual_screen() {
    local number
    exec 5<> <(:)
    Xvfb -displayfd 5 -screen 0 "$1x$2x24" -nolisten tcp >"$3/xvfb.log" 2>&1 &
    PIDS+=($!)
    read -r -t 20 number <&5 || { echo "Xvfb did not start" >&2; exit 1; }
    exec 5<&-
    export DISPLAY=:$number
    matchbox-window-manager -use_titlebar no >"$3/wm.log" 2>&1 &
    PIDS+=($!)
    sleep 1
}
