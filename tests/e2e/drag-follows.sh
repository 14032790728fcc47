#!/usr/bin/env bash
# The real program: the head dragged by the mouse along a long zigzag, in
# pixels, at whatever desktop scale the session has (QT_SCALE_FACTOR). While
# the button is held, the head lies where the pointer took it, less than one
# point behind (the program moves windows by whole points and measures the
# rest again at the next move), however long the drag: no drift. Run inside
# xvfb-session.sh.
set -uo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"

read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
xdotool mousemove $((screen_w / 2)) $((screen_h / 2))
start_zub
read -r x y w _ < <(rest_geometry Head 150 10) || fail "the head never came to rest"
# A point in pixels, rounded up: how far behind the head may be.
slack=$(((w + 199) / 200))
px=$((x + w / 4)); py=$((y + 40))
xdotool mousemove "$px" "$py" mousedown 1
# The drag holds on to the place it was grabbed at when it starts tracking.
sleep 0.3
status=0
# Up and left in steps of 7 and 5 pixels, then back down most of the way in
# steps of 3 and 2: a fraction of a point left over at almost every step.
dx=0; dy=0
check() {
    local gx gy
    read -r gx gy _ _ < <(geometry Head)
    local ox=$((gx - x - dx)) oy=$((gy - y - dy))
    if [ "${ox#-}" -gt "$slack" ] || [ "${oy#-}" -gt "$slack" ]; then
        echo "FAIL: after moving the pointer by $dx,$dy the head moved by $((gx - x)),$((gy - y))"
        status=1
    fi
}
for step in $(seq 1 40); do
    dx=$((dx - 7)); dy=$((dy - 5))
    xdotool mousemove $((px + dx)) $((py + dy))
    [ $((step % 10)) -eq 0 ] && { sleep 0.2; check; }
done
for step in $(seq 1 60); do
    dx=$((dx + 3)); dy=$((dy + 2))
    xdotool mousemove $((px + dx)) $((py + dy))
    [ $((step % 20)) -eq 0 ] && { sleep 0.2; check; }
done
xdotool mouseup 1
kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended"; status=1; }
[ "$status" -eq 0 ] && echo "PASS: the head kept within $slack pixels of the pointer"
exit "$status"
