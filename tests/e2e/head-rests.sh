#!/usr/bin/env bash
# The real program with an empty config folder: the window named "Head" comes
# to rest with its bottom on the screen's bottom edge and its centre on the
# screen's vertical centre line. Leaves a screenshot in $ZUB_SHOT_DIR (default:
# the current folder) as head-rests.png. Run inside xvfb-session.sh.
# With a desktop scale (QT_SCALE_FACTOR, or ZUB_TEST_XFT_DPI for an Xft.dpi
# put in the X resources first) the head is ZUB_TEST_HEAD_SIZE device pixels
# large (default 200x150).
set -uo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_SHOT_DIR:-$PWD}
mkdir -p "$shots"

read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
# A coloured desktop shows any pixel that should be clear and is not.
xsetroot -solid '#3a6f8f'
if [ -n "${ZUB_TEST_XFT_DPI:-}" ]; then
    echo "Xft.dpi: $ZUB_TEST_XFT_DPI" | xrdb -merge
fi
want_size=${ZUB_TEST_HEAD_SIZE:-200x150}
# The head falls onto the screen under the mouse: keep it on the main one.
xdotool mousemove $((screen_w / 2)) $((screen_h / 2))

start_zub

# At rest: the same geometry for half a second running.
rested=1
# Still for a second: longer than a landing's tilts keep the window's room.
last=$(rest_geometry Head 150 10) || rested=0
read -r x y w h <<<"$last"
shot 2>/dev/null

echo "Head at x=$x y=$y, ${w}x$h on a ${screen_w}x$screen_h screen"
status=0
[ "$rested" -eq 1 ] || { echo "FAIL: the head never came to rest"; status=1; }
[ "${w}x$h" = "$want_size" ] || { echo "FAIL: ${w}x$h, not $want_size"; status=1; }
[ $((y + h)) -eq "$screen_h" ] || { echo "FAIL: bottom at $((y + h)), not $screen_h"; status=1; }
centre2=$((2 * x + w))
# Centred on whole points: at a fractional scale up to a point (in doubled
# pixels, the scale rounded up) off the middle.
slack=$(((w + 199) / 200))
[ $((centre2 - screen_w)) -le "$slack" ] && [ $((screen_w - centre2)) -le "$slack" ] \
    || { echo "FAIL: centre at $((centre2 / 2)), not $((screen_w / 2))"; status=1; }
kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended"; status=1; }
[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
