#!/usr/bin/env bash
# Monitors of different heights and monitors going away, as a person sees
# them: launched with the pointer on a shorter second monitor, the notes rest
# on the main monitor's bottom; a stack dragged onto the second monitor comes
# back onto the main one when that monitor is removed, and rests there.
#
#   monitors-change.sh ZUB      (inside an X session with two monitors, LEFT and RIGHT)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
xsetroot -solid '#3a6f8f'

read -r _ _ main_w main_h < <(xrandr --listmonitors | awk '$2 ~ /LEFT/ { split($3, g, /[x+\/]/); print g[1], g[3], g[1], g[3] }')
[ -n "${main_w:-}" ] || fail "no monitor LEFT"
right() { xrandr --delmonitor RIGHT >/dev/null 2>&1 || true; [ $# -eq 0 ] || xrandr --setmonitor RIGHT "$1" none; }

# The stack: note "3" on the bottom of the main monitor, the head on it.
check_on_main() {
    read -r x3 y3 w3 h3 < <(geometry 3)
    read -r xh yh _ _ < <(geometry Head)
    [ $((y3 + h3)) -eq "$main_h" ] || fail "$1: the note's bottom at $((y3 + h3)), not on the main monitor's $main_h"
    [ $((x3 + w3)) -le "$main_w" ] || fail "$1: the note at x=$x3 is not on the main monitor"
    [ $((yh + 150)) -eq "$y3" ] || fail "$1: the head is not on the note (head y=$yh, note y=$y3)"
}

# --- A second monitor 280 shorter, the pointer on it at launch.
right "$main_w/338x$((main_h - 280))/200+$main_w+0"
xdotool mousemove $((main_w + 600)) 300
write_saved_notes 1
start_zub
wait_rest 3
wait_rest Head
shot 1-launched-beside-a-shorter-monitor
check_on_main "launched with the pointer on the shorter monitor"

# --- The stack dragged onto a full-height second monitor, which then goes.
right "$main_w/338x$main_h/270+$main_w+0"
sleep 0.5
read -r x3 y3 _ _ < <(geometry 3)
xdotool mousemove $((x3 + 30)) $((y3 + 20)) mousedown 1
for step in $(seq 10); do
    xdotool mousemove $((x3 + 30 + step * 100)) $((y3 + 20 - step * 20))
    sleep 0.05
done
xdotool mouseup 1
wait_rest 3
wait_rest Head
read -r x3 _ _ _ < <(geometry 3)
[ "$x3" -ge "$main_w" ] || fail "the drag did not take the stack onto the second monitor (x=$x3)"
shot 2-on-the-second-monitor
right
sleep 0.3
wait_rest 3
wait_rest Head
shot 3-came-back
check_on_main "after the second monitor went away"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "monitors-change: ok"
