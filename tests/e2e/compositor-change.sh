#!/usr/bin/env bash
# A compositor started and stopped while the notes rest and while they
# bounce: no screenshot at any of these moments shows a black pixel, that is
# no black corner or box around a balloon, upright or tilted.
#
#   compositor-change.sh ZUB      (inside an X session with a window manager, without a compositor)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
picom_pid=
cleanup_more() {
    [ -n "$picom_pid" ] && kill "$picom_pid" 2>/dev/null
}
# Nothing on this desktop is black: not the desktop, not the balloons, not
# their texts (dark grey) nor the head's face.
xsetroot -solid '#3a6f8f'

black_pixels() {
    /usr/bin/import -window root "$shots/$e2e_name-$1.png"
    /usr/bin/convert "$shots/$e2e_name-$1.png" -fuzz 3% -fill white +opaque black histogram:info:- \
        | awk '/#000000/ { n = $1 } END { print n + 0 }'
}
check_shot() {
    local n
    n=$(black_pixels "$1")
    [ "$n" -eq 0 ] || fail "$1: $n black pixels on the screen"
}
# Resting, then five moments of a drop: the top note with the head on it is
# lifted and let fall, and bounces tilted.
check_phase() {
    local phase=$1 x y i
    wait_rest Head
    check_shot "$phase-resting"
    read -r x y _ _ < <(geometry 5)
    xdotool mousemove $((x + 30)) $((y + 20)) mousedown 1
    for i in 1 2 3 4 5; do
        xdotool mousemove $((x + 30 + i * 10)) $((y + 20 - i * 60))
        sleep 0.05
    done
    check_shot "$phase-dragged"
    xdotool mouseup 1
    for i in 1 2 3 4 5; do
        sleep 0.08
        check_shot "$phase-falling-$i"
    done
    wait_rest 5
    wait_rest Head
    check_shot "$phase-landed"
}

write_saved_notes 3
start_zub
wait_rest 3
check_phase 1-without

picom --backend xrender --no-fading-openclose >/dev/null 2>&1 &
picom_pid=$!
# picom takes its selection and paints within a fraction of a second.
sleep 1
check_phase 2-compositor-started

kill "$picom_pid"
wait "$picom_pid" 2>/dev/null || true
picom_pid=
# At once: the windows must not wait for their next move.
sleep 0.3
check_shot 3-compositor-stopped-at-once
check_phase 3-compositor-stopped
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "compositor-change: ok"
