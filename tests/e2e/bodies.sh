#!/usr/bin/env bash
# A note's life as a person sees it: click the head, type, Return; drag the
# note elsewhere; double-click it and change the text; Shift-click it away.
#
#   bodies.sh ZUB      (inside an X session with a window manager and a compositor)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
write_defaults

screen_height=$(xdotool getdisplaygeometry | awk '{print $2}')

# The note "3" stands on the bottom edge and the head on it. Polled: a
# window that has just stopped bouncing keeps the room of its tilts around
# it for a moment, still but not yet at its own size.
stack_stands() {
    read -r x3 y3 w3 h3 < <(geometry 3)
    read -r xh yh _ hh < <(geometry Head)
    [ $((y3 + h3)) -eq "$screen_height" ] && [ "$hh" -eq 150 ] && [ $((yh + 150)) -eq "$y3" ] && [ "$xh" -eq "$x3" ]
}
check_stack() {
    wait_until 30 stack_stands && return 0
    [ $((y3 + h3)) -eq "$screen_height" ] || fail "$1: note not on the bottom edge: y=$y3 h=$h3"
    [ $((yh + 150)) -eq "$y3" ] || fail "$1: head not on the note: head y=$yh, note y=$y3"
    fail "$1: head and note not aligned: $xh / $x3 (head $hh high)"
}

start_zub
wait_rest Head

# --- A click on the head makes note "3"; its text is typed at once.
read -r x y _ _ < <(geometry Head)
xdotool mousemove $((x + 30)) $((y + 75)) click 1
wait_until 30 editor_open || fail "no editor on the new note"
shot 1-new
xdotool type --delay 40 "Buy milk"
shot 2-typed
xdotool key Return
wait_rest 3
wait_rest Head
shot 3-resting
check_stack "after Return"
grep -q '"Buy milk"' "$defaults" || fail "the text was not saved"

# --- Drag it, with the head on it, 400 to the left.
read -r x3 y3 _ _ < <(geometry 3)
dragged_to=$((x3 - 400))
xdotool mousemove $((x3 + 30)) $((y3 + 20)) mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((x3 + 30 - step * 50)) $((y3 + 20 - step * 40))
    sleep 0.05
done
xdotool mouseup 1
wait_rest 3
wait_rest Head
check_stack "after the drag"
shot 4-dragged
[ "$x3" -eq "$dragged_to" ] || fail "dragged note at x=$x3, expected $dragged_to"

# --- Double-click it and give it a longer text: it grows, the head rises.
read -r x3 y3 w3 _ < <(geometry 3)
xdotool mousemove $((x3 + w3 / 2)) $((y3 + 20)) click --repeat 2 --delay 150 1
wait_until 30 editor_open || fail "the double click opened no editor"
shot 5-editing
xdotool key ctrl+a
xdotool type --delay 30 "Buy oat milk, bread and two apples"
shot 6-retyped
xdotool key Return
wait_until 30 not editor_open || fail "Return left the editor open"
wait_rest 3
wait_rest Head
check_stack "after editing"
shot 7-grown
[ "$h3" -gt 40 ] || fail "the note did not grow for two lines: h=$h3"
grep -q '"Buy oat milk, bread and two apples"' "$defaults" || fail "the new text was not saved"

# --- Shift-click: it flies off and its window is gone; the head drops back.
read -r x3 y3 _ _ < <(geometry 3)
shift_click_away $((x3 + 20)) $((y3 + 20)) 3 || fail "the deleted note's window is still there"
head_on_bottom() {
    read -r _ yh _ hh < <(geometry Head)
    [ "$hh" -eq 150 ] && [ $((yh + 150)) -eq "$screen_height" ]
}
wait_rest Head
wait_until 30 head_on_bottom || fail "the head did not drop back to the bottom: y=$yh"
shot 8-deleted
kill -0 "$pid" 2>/dev/null || fail "zub died"
echo "bodies: ok"
