#!/usr/bin/env bash
# The Zub menu where a tray exists (its icon in trayer) and where none does
# (a right-click on the head's about button): New Note makes a note, Quit
# saves and ends the program.
#
#   app-menu.sh ZUB DEFAULTS_CHECK      (inside an X session with a window manager)
set -euo pipefail
zub=$1
check=$2
source "$(dirname "$0")/lib.sh"
tray=
cleanup_more() {
    [ -n "$tray" ] && kill "$tray" 2>/dev/null
}

# A fresh defaults file each time: the check after Quit counts this run's
# note alone.
start_zub_settled() {
    write_defaults
    start_zub
    sleep 2
}

about_button() {
    local hx hy
    read -r hx hy _ _ < <(geometry Head)
    echo $((hx + 100)) $((hy + 138))
}
tray_icon() {
    echo $(($(xdotool getdisplaygeometry | awk '{print $1}') - 12)) 12
}

# Opens the menu with a click, then New Note (first item), then opens it
# again and chooses Quit (the last item, one step up from the top). The
# point is asked anew each time: the head rises for the new note.
use_menu() {
    local button=$1 where=$2 x y
    read -r x y < <($where)
    xdotool mousemove "$x" "$y" click "$button"
    sleep 0.7
    xdotool key Down Return
    sleep 1.5
    xdotool search --name '^3$' >/dev/null 2>&1 || fail "$3: New Note made no note"
    read -r x y < <($where)
    xdotool mousemove "$x" "$y" click "$button"
    sleep 0.7
    xdotool key Up Return
    wait_end 50 || fail "$3: Quit did not end the program"
    wait "$pid" || fail "$3: the program ended with status $?"
    pid=
    "$check" "$defaults" | head -n 1 | grep -qx 'records 1' || fail "$3: the note was not saved at Quit"
    echo "app-menu: $3: ok"
}

# Without a tray: the about button's right-click menu.
start_zub_settled
use_menu 3 about_button "about button"

# With a tray: trayer at the top right; the icon takes its right end.
trayer --edge top --align right --widthtype pixel --width 100 --heighttype pixel --height 24 >/dev/null 2>&1 &
tray=$!
sleep 1
start_zub_settled
use_menu 1 tray_icon "tray icon"
