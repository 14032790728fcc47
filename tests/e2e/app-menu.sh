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
    wait_rest Head
}

# Its X window keeps the room of its landing's tilts a little while after it
# stands still, larger than the head and centred on it: the button's place
# is counted once the window is the head's own size again.
head_own_size() { read -r _ _ w h < <(geometry Head) && [ "$w" = 200 ] && [ "$h" = 150 ]; }
about_button() {
    local hx hy
    wait_until 50 head_own_size || fail "the head's window never came back to its own size"
    read -r hx hy _ _ < <(geometry Head)
    echo $((hx + 100)) $((hy + 138))
}
# The tray icon is the one shown window of ours inside another window.
tray_icon_shown() {
    local id
    for id in $(shown_windows); do
        on_root "$id" || return 0
    done
    return 1
}
tray_icon() {
    echo $(($(xdotool getdisplaygeometry | awk '{print $1}') - 12)) 12
}

# Opens the menu with a click, then New Note (first item), then opens it
# again and chooses Quit (the last item). The
# point is asked anew each time: the head rises for the new note.
use_menu() {
    local button=$1 where=$2 x y
    read -r x y < <($where)
    xdotool mousemove "$x" "$y" click "$button"
    wait_until 30 menu_open || fail "$3: no menu opened"
    click_menu_item first
    wait_until 30 window_exists 3 || fail "$3: New Note made no note"
    wait_rest Head
    read -r x y < <($where)
    xdotool mousemove "$x" "$y" click "$button"
    wait_until 30 menu_open || fail "$3: no menu opened the second time"
    click_menu_item last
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
wait_until 50 xdotool search --onlyvisible --class trayer >/dev/null || fail "trayer did not start"
start_zub_settled
wait_until 50 tray_icon_shown || fail "no icon in the tray"
use_menu 1 tray_icon "tray icon"
