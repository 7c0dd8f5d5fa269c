#!/bin/sh
# Runs Windows programs of the cross build under Wine, in a prefix of the
# project's own, on an X display even where there is none.
#
#   tools/wine.sh run  STATE_DIR PROGRAM [ARGS...]   run PROGRAM, exit with its code
#   tools/wine.sh init STATE_DIR                     only make the prefix and display ready
#   tools/wine.sh keep STATE_DIR                     the same, and keep wineserver running until stop
#   tools/wine.sh stop STATE_DIR                     end this prefix's wineserver and our Xvfb
#
# STATE_DIR (for instance build/windows/wine) holds the prefix and the Xvfb we
# started. The prefix is made on first use, without prompts and without the
# network: the Mono and Gecko installers are switched off, and so is the menu
# builder, which would write into the user's desktop menus. When DISPLAY is
# empty a private Xvfb is started once and kept until `stop`.
set -eu

command=${1:?usage: wine.sh run|init|keep|stop STATE_DIR [PROGRAM ARGS...]}
state=${2:?usage: wine.sh run|init|keep|stop STATE_DIR [PROGRAM ARGS...]}
shift 2

mkdir -p "$state"
state=$(cd "$state" && pwd)

export WINEPREFIX="$state/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

alive() {
    [ -n "$1" ] && kill -0 "$1" 2>/dev/null
}

# Starts Xvfb on a free display number unless ours still runs; sets DISPLAY.
ensure_display() {
    started_xvfb=
    if [ -n "${DISPLAY:-}" ]; then
        return
    fi
    started_xvfb=yes
    pid=$(cat "$state/xvfb.pid" 2>/dev/null || true)
    number=$(cat "$state/xvfb.display" 2>/dev/null || true)
    if ! alive "$pid" || [ -z "$number" ]; then
        rm -f "$state/xvfb.display"
        # -displayfd: Xvfb picks a free number and writes it once it accepts clients.
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
            3>"$state/xvfb.display" 9>&- </dev/null >"$state/xvfb.log" 2>&1 &
        echo $! >"$state/xvfb.pid"
        tries=0
        while [ ! -s "$state/xvfb.display" ]; do
            tries=$((tries + 1))
            if [ $tries -gt 200 ] || ! alive "$(cat "$state/xvfb.pid")"; then
                echo "wine.sh: Xvfb did not start, see $state/xvfb.log" >&2
                exit 1
            fi
            sleep 0.1
        done
        number=$(cat "$state/xvfb.display")
    fi
    export DISPLAY=":$number"
}

ensure_prefix() {
    if [ -f "$WINEPREFIX/system.reg" ]; then
        return
    fi
    echo "wine.sh: creating the Wine prefix $WINEPREFIX (takes a while once)" >&2
    wineboot --init >"$state/wineboot.log" 2>&1 </dev/null 9>&-
    wineserver -w 9>&-
    # Debian's Wine does not find its own fonts (Tahoma for "MS Shell Dlg",
    # Marlett for the caption buttons) where they are installed; in the
    # prefix's font folder it does.
    for font in /usr/share/wine/fonts/*.ttf; do
        if [ -f "$font" ]; then
            ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
        fi
    done
}

# On our own Xvfb there is no window manager, and Wine would wait for one
# (two seconds each time a window is hidden): there the programs run in a
# Wine desktop of their own, which also draws their frames. On the user's
# display they get ordinary windows.
ensure_desktop() {
    wanted=host
    if [ -n "${started_xvfb:-}" ]; then
        wanted=virtual
    fi
    if [ "$(cat "$state/desktop" 2>/dev/null || true)" = "$wanted" ]; then
        return
    fi
    wineserver -k 9>&- 2>/dev/null || true
    if [ $wanted = virtual ]; then
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f 9>&- >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f 9>&- >/dev/null 2>&1
    else
        wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f 9>&- >/dev/null 2>&1 || true
    fi
    wineserver -w 9>&-
    echo $wanted >"$state/desktop"
}

# Serialises the set-up: ctest starts several programs at once.
ready() {
    exec 9>"$state/lock"
    flock 9
    ensure_display
    ensure_prefix
    ensure_desktop
    exec 9>&-
}

case "$command" in
run)
    ready
    exec wine "$@" </dev/null
    ;;
init)
    ready
    ;;
keep)
    # Programs started one after another then do not each pay for the
    # server's start and end (bench/compare-wine times them).
    ready
    if ! wineserver -p </dev/null >"$state/wineserver.log" 2>&1 9>&-; then
        echo "wine.sh: wineserver -p failed, see $state/wineserver.log" >&2
        exit 1
    fi
    ;;
stop)
    wineserver -k 2>/dev/null || true
    pid=$(cat "$state/xvfb.pid" 2>/dev/null || true)
    if alive "$pid"; then
        kill "$pid"
    fi
    rm -f "$state/xvfb.pid" "$state/xvfb.display"
    ;;
*)
    echo "wine.sh: unknown command $command" >&2
    exit 2
    ;;
esac
