#!/usr/bin/env bash
# The Zub menu where a tray exists (its icon in trayer) and where none does
# (a right-click on the head's about button): New Note makes a note, Quit
# saves and ends the program.
#
#   app-menu.sh ZUB DEFAULTS_CHECK      (inside an X session with a window manager)
set -euo pipefail
zub=$1
check=$2
work=$(mktemp -d)
pid=
tray=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$tray" ] && kill "$tray" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config
defaults=$XDG_CONFIG_HOME/zub/defaults.json
mkdir -p "$(dirname "$defaults")"

fail() {
    echo "app-menu: $*" >&2
    exit 1
}

head_geometry() {
    local id
    id=$(xdotool search --name '^Head$' 2>/dev/null | head -n 1) || return 1
    [ -n "$id" ] || return 1
    xdotool getwindowgeometry --shell "$id" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}'
}

start_zub() {
    echo '{"useSound": false}' >"$defaults"
    "$zub" >>"$work/zub.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        head_geometry >/dev/null && break
        sleep 0.1
    done
    sleep 2
}

about_button() {
    local hx hy
    read -r hx hy < <(head_geometry)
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
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$3: Quit did not end the program"
    wait "$pid" || fail "$3: the program ended with status $?"
    pid=
    "$check" "$defaults" | head -n 1 | grep -qx 'records 1' || fail "$3: the note was not saved at Quit"
    echo "app-menu: $3: ok"
}

# Without a tray: the about button's right-click menu.
start_zub
use_menu 3 about_button "about button"

# With a tray: trayer at the top right; the icon takes its right end.
trayer --edge top --align right --widthtype pixel --width 100 --heighttype pixel --height 24 >/dev/null 2>&1 &
tray=$!
sleep 1
start_zub
use_menu 1 tray_icon "tray icon"
