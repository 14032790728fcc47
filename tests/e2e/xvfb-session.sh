#!/usr/bin/env bash
# Runs a command inside a private X session and always cleans up after it.
#
#   xvfb-session.sh [--wm] [--xfwm4] [--kwin-x11] [--compositor] [--monitors] [--depth16] [--size WxH] -- COMMAND...
#
# Starts Xvfb on a free display (the server picks it), then openbox with --wm
# (Xfce's xfwm4 instead with --xfwm4, its own compositor off; KWin with
# --kwin-x11, compositing off) and picom with --compositor; --monitors splits the screen into two RandR
# monitors side by side (LEFT is primary); --depth16 makes a 16-bit screen
# without the Composite extension, where no visual has alpha. The command runs with DISPLAY set
# (and ZUB_XVFB_PID naming the server, ZUB_COMPOSITOR_PID the compositor) and its exit status is the script's. ZUB_SESSION_LOG names a file that gets
# the servers' output (default: discarded). Exits with 77 (skipped) when
# xfwm4 or kwin_x11 is asked for and not installed.
set -uo pipefail

wm=0
wm_program=openbox
compositor=0
monitors=0
depth=(24)
size=1280x1024
while [ $# -gt 0 ]; do
    case "$1" in
        --wm) wm=1 ;;
        --xfwm4) wm=1; wm_program=xfwm4 ;;
        --kwin-x11) wm=1; wm_program=kwin_x11 ;;
        --compositor) compositor=1; wm=1 ;;
        --monitors) monitors=1 ;;
        --depth16) depth=(16 -extension Composite) ;;
        --size) size=$2; shift ;;
        --) shift; break ;;
        *) echo "xvfb-session.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
if [ "$wm_program" != openbox ] && ! command -v "$wm_program" >/dev/null; then
    echo "xvfb-session.sh: skipped: $wm_program is not installed (scripts/apt-packages-optional.txt)" >&2
    exit 77
fi
[ $# -gt 0 ] || { echo "usage: xvfb-session.sh [--wm] [--xfwm4] [--kwin-x11] [--compositor] [--monitors] [--depth16] [--size WxH] -- COMMAND..." >&2; exit 2; }

log=${ZUB_SESSION_LOG:-/dev/null}
pids=()
displayfile=$(mktemp)
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -f "$displayfile"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if [ "$monitors" -eq 1 ]; then
    w=${size%x*}
    h=${size#*x}
    size=$((w * 2))x$h
fi

# -displayfd: the server takes the first free display and writes its number.
exec 9>"$displayfile"
Xvfb -displayfd 9 -screen 0 "${size}x${depth[0]}" "${depth[@]:1}" -noreset -nolisten tcp >>"$log" 2>&1 &
pids+=($!)
exec 9>&-
for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    sleep 0.05
done
[ -s "$displayfile" ] || { echo "xvfb-session.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$displayfile" | tr -d '[:space:]')
# For benchmarks that also measure the server's CPU time.
export ZUB_XVFB_PID=${pids[0]}

# Waits up to TRIES twentieths of a second for the command to succeed.
waitfor() {
    local what=$1 tries=$2
    shift 2
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "xvfb-session.sh: $what did not come up" >&2
    return 1
}
waitfor Xvfb 100 xdpyinfo || exit 1

if [ "$monitors" -eq 1 ]; then
    xrandr --setmonitor LEFT "$w/338x$h/270+0+0" screen >>"$log" 2>&1
    xrandr --setmonitor RIGHT "$w/338x$h/270+$w+0" none >>"$log" 2>&1
fi
if [ "$wm" -eq 1 ]; then
    if [ "$wm_program" != openbox ]; then
        # xfwm4 reads its settings through xfconfd, which the session bus
        # starts; KWin wants a session bus too.
        busfile=$(mktemp)
        dbus-daemon --session --nofork --nopidfile --print-address=9 9>"$busfile" >>"$log" 2>&1 &
        pids+=($!)
        waitfor dbus-daemon 100 test -s "$busfile" || exit 1
        DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$busfile")
        export DBUS_SESSION_BUS_ADDRESS
        rm -f "$busfile"
        if [ "$wm_program" = xfwm4 ]; then
            xfwm4 --compositor=off --sm-client-disable >>"$log" 2>&1 &
        else
            KWIN_COMPOSE=N kwin_x11 >>"$log" 2>&1 &
        fi
    else
        openbox --sm-disable >>"$log" 2>&1 &
    fi
    pids+=($!)
    # KWin takes seconds to start on a busy machine.
    waitfor "$wm_program" 600 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || exit 1
fi
if [ "$compositor" -eq 1 ]; then
    picom --backend xrender --no-fading-openclose >>"$log" 2>&1 &
    pids+=($!)
    export ZUB_COMPOSITOR_PID=$!
    # The compositor's selection is not visible to the command-line tools;
    # picom takes it within a fraction of a second of starting.
    sleep 0.5
fi

"$@"
