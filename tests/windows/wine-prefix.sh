# Sourced by build-windows.sh and the Windows test stage: a Wine prefix of
# the build's own (never the user's ~/.wine), quiet, without the crash
# dialog (a crashing program would wait for a click until its timeout), and
# one persistent wineserver, so that many short runs do not each start one.
#
# wine_prefix_up DIR: creates or reuses DIR/wineprefix and starts its server.
# wine_prefix_down: ends that server (the clipboard and windows go with it).

wine_prefix_up() {
    export WINEPREFIX="$1/wineprefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer dialogs
    mkdir -p "$1"
    # The server outlives its caller: it must not hold the caller's output
    # open (whoever reads that would wait for it to end).
    # Nor may the services that the first program starts (they stay with
    # the server): a fresh server gets them from a quiet wineboot.
    if wineserver -p </dev/null >/dev/null 2>&1 && [ -f "$WINEPREFIX/.alefest-ready" ]; then
        timeout 120 wineboot </dev/null >/dev/null 2>&1 || true
    fi
    if [ ! -f "$WINEPREFIX/.alefest-ready" ]; then
        # The first boot of a prefix takes about ten seconds.
        timeout 180 wineboot -i </dev/null >/dev/null 2>&1 || true
        timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            >/dev/null 2>&1 || true
        touch "$WINEPREFIX/.alefest-ready"
    fi
}

wine_prefix_down() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
}
