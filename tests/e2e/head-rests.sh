#!/usr/bin/env bash
# The real program with an empty config folder: the window named "Head" comes
# to rest with its bottom on the screen's bottom edge and its centre on the
# screen's vertical centre line. Leaves a screenshot in $ZUB_SHOT_DIR (default:
# the current folder) as head-rests.png. Run inside xvfb-session.sh.
set -uo pipefail
zub=$1
shots=${ZUB_SHOT_DIR:-$PWD}
config=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$config"
}
trap cleanup EXIT

read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
# A coloured desktop shows any pixel that should be clear and is not.
xsetroot -solid '#3a6f8f'
# The head falls onto the screen under the mouse: keep it on the main one.
xdotool mousemove $((screen_w / 2)) $((screen_h / 2))

XDG_CONFIG_HOME=$config "$zub" &
pid=$!

head_id=
for _ in $(seq 100); do
    head_id=$(xdotool search --name '^Head$' 2>/dev/null | head -n 1)
    [ -n "$head_id" ] && break
    sleep 0.1
done
[ -n "$head_id" ] || { echo "FAIL: no window named Head"; exit 1; }

# At rest: the same geometry for half a second running.
last=
same=0
for _ in $(seq 150); do
    geometry=$(xwininfo -id "$head_id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
    if [ "$geometry" = "$last" ]; then
        same=$((same + 1))
        [ "$same" -ge 5 ] && break
    else
        same=0
        last=$geometry
    fi
    sleep 0.1
done
read -r x y w h <<<"$last"
/usr/bin/import -window root "$shots/head-rests.png" 2>/dev/null

echo "Head at x=$x y=$y, ${w}x$h on a ${screen_w}x$screen_h screen"
status=0
[ "$same" -ge 5 ] || { echo "FAIL: the head never came to rest"; status=1; }
[ $((y + h)) -eq "$screen_h" ] || { echo "FAIL: bottom at $((y + h)), not $screen_h"; status=1; }
centre2=$((2 * x + w))
[ $((centre2 - screen_w)) -le 1 ] && [ $((screen_w - centre2)) -le 1 ] \
    || { echo "FAIL: centre at $((centre2 / 2)), not $((screen_w / 2))"; status=1; }
kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended"; status=1; }
[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
