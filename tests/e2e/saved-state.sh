#!/usr/bin/env bash
# Three notes with texts and two colours survive a SIGTERM and come back, at
# the next start, stacked under the head in the order they were made, with
# their texts and colours.
#
#   saved-state.sh ZUB DEFAULTS_CHECK      (inside an X session with a window manager)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
check=$2
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
# New notes take the colour at "LastColorIndex" until one is recoloured.
write_defaults '{"colorSetting": 1, "LastColorIndex": 2, "useSound": false}'

screen_height=$(xdotool getdisplaygeometry | awk '{print $2}')

stop_zub() {
    kill -TERM "$pid"
    wait_end 100 || fail "zub did not quit on SIGTERM"
    wait "$pid" || fail "zub quit with status $? on SIGTERM"
    pid=
}

# The colour of the screen pixel at a point, as ImageMagick names it.
pixel() {
    /usr/bin/import -window root -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -n 1 | awk '{print $3}'
}

# --- First run: make the notes.
start_zub
wait_rest Head
for text in Alpha Beta Gamma; do
    read -r x y _ _ < <(geometry Head)
    xdotool mousemove $((x + 30)) $((y + 75)) click 1
    wait_until 30 editor_open || fail "no editor for $text"
    xdotool type --delay 30 "$text"
    xdotool key Return
    wait_rest Head
done
# Recolour the middle note with the first colour of its context menu.
read -r x y w h < <(geometry 4)
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
wait_until 30 menu_open || fail "no colour menu"
click_menu_item first
wait_until 30 not menu_open || fail "the colour menu stayed open"
# Re-stack: the last note (with the head on it) goes beside the others, then
# the first two go on top of the head: bottom to top 5, Head, 3, 4.
drag() {
    xdotool mousemove "$1" "$2" mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $(($1 + ($3 - $1) * step / 10)) $(($2 + ($4 - $2) * step / 10))
        sleep 0.03
    done
    xdotool mouseup 1
}
read -r x y w h < <(geometry 5)
drag $((x + w / 2)) $((y + h / 2)) $((x + w / 2 + 320)) $((y + h / 2))
wait_rest Head
read -r hx hy _ _ < <(geometry Head)
read -r x y w h < <(geometry 3)
drag $((x + w / 2)) $((y + h / 2)) $((hx + w / 2)) $((hy - 200))
wait_rest 4
read -r _ y3 _ _ < <(geometry 3)
read -r _ yh _ _ < <(geometry Head)
[ "$y3" -lt "$yh" ] || fail "could not put the first note above the head ($y3 vs $yh)"
shot before
stop_zub

"$check" "$defaults" >"$work/first.txt" || fail "defaults unreadable after the first run"
mapfile -t lines <"$work/first.txt"
[ "${lines[0]}" = "records 3" ] || fail "expected three records, got: ${lines[*]}"
IFS=$'\t' read -r t1 c1 <<<"${lines[1]}"
IFS=$'\t' read -r t2 c2 <<<"${lines[2]}"
IFS=$'\t' read -r t3 c3 <<<"${lines[3]}"
[ "$t1 $t2 $t3" = "Alpha Beta Gamma" ] || fail "texts saved as: $t1 $t2 $t3"
[ "$c1" = "$c3" ] || fail "first and last note should share a colour: $c1 / $c3"
[ "$c1" != "$c2" ] || fail "the recoloured note kept its colour: $c2"

# --- Second run: the notes come back stacked in creation order.
start_zub
for name in 3 4 5 Head; do
    wait_rest "$name"
done
# Polled: a window that has just stopped bouncing keeps the room of its
# tilts around it for a moment, still but not yet at its own size.
restored_stack_stands() {
    read -r _ y3 _ h3 < <(geometry 3)
    read -r _ y4 _ h4 < <(geometry 4)
    read -r _ y5 _ h5 < <(geometry 5)
    read -r _ yh _ hh < <(geometry Head)
    [ -n "$y3" ] && [ -n "$y4" ] && [ -n "$y5" ] && [ "$hh" -eq 150 ] && [ $((y3 + h3)) -eq "$screen_height" ] \
        && [ $((y4 + h4)) -eq "$y3" ] && [ $((y5 + h5)) -eq "$y4" ] && [ $((yh + 150)) -eq "$y5" ]
}
wait_until 30 restored_stack_stands || true
shot after
[ -n "$y3" ] && [ -n "$y4" ] && [ -n "$y5" ] || fail "restored notes missing"
[ $((y3 + h3)) -eq "$screen_height" ] || fail "first note not on the bottom: y=$y3 h=$h3"
[ $((y4 + h4)) -eq "$y3" ] || fail "second note not on the first: $y4+$h4 vs $y3"
[ $((y5 + h5)) -eq "$y4" ] || fail "third note not on the second: $y5+$h5 vs $y4"
[ $((yh + 150)) -eq "$y5" ] || fail "head not on the third note: $yh vs $y5"
read -r x _ w _ < <(geometry 3)
p3=$(pixel $((x + w - 30)) $((y3 + h3 / 2)))
p4=$(pixel $((x + w - 30)) $((y4 + h4 / 2)))
p5=$(pixel $((x + w - 30)) $((y5 + h5 / 2)))
[ "$p3" = "$p5" ] || fail "notes 1 and 3 differ in colour on screen: $p3 / $p5"
[ "$p3" != "$p4" ] || fail "note 2 shows the colour of the others: $p4"
stop_zub

"$check" "$defaults" >"$work/second.txt" || fail "defaults unreadable after the second run"
diff -u "$work/first.txt" "$work/second.txt" >&2 || fail "the second run changed the saved notes"
echo "saved-state: ok"
