#!/usr/bin/env bash
# Notes among another program's windows, as a person sees them: the other
# program activated over the head stands above it in the X stacking order; a
# click on the head brings the head above it again; with "Keep Notes on Top"
# saved in the defaults the head stays above whatever is activated.
#
#   among-other-windows.sh ZUB      (inside an X session with a window manager)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
other=
cleanup_more() {
    [ -n "$other" ] && kill "$other" 2>/dev/null
}

# The root's child that holds a window: the window manager's frame.
top_level() {
    local w=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    for _ in $(seq 10); do
        parent=$(xwininfo -id "$w" -tree | awk '/Parent window id:/ {print $4}')
        [ "$parent" = "$root" ] && break
        w=$parent
    done
    echo "$w"
}
# Where a root child stands, 0 being the topmost.
stack_place() {
    local want=$(($1)) n=0 id
    while read -r id _; do
        [[ $id == 0x* ]] || continue
        [ $((id)) -eq "$want" ] && { echo "$n"; return 0; }
        n=$((n + 1))
    done < <(xwininfo -root -children)
    echo -1
}
head_above_other() {
    local h o
    h=$(stack_place "$head")
    o=$(stack_place "$frame")
    [ "$h" -ge 0 ] && [ "$o" -ge 0 ] && [ "$h" -lt "$o" ]
}
other_above_head() {
    local h o
    h=$(stack_place "$head")
    o=$(stack_place "$frame")
    [ "$h" -ge 0 ] && [ "$o" -ge 0 ] && [ "$o" -lt "$h" ]
}
# Polls a condition for up to two seconds.
within() {
    for _ in $(seq 20); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Another program with a window over the resting head's right half.
start_other() {
    read -r hx hy _ _ < <(geometry Head)
    xmessage -geometry "300x200+$((hx + 100))+$((hy - 50))" "another program" &
    other=$!
    local id=
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --classname "^xmessage$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "the other program's window did not appear"
    other_window=$id
    frame=$(top_level "$other_window")
}

write_saved_notes 1
start_zub
wait_rest Head
head=$(xdotool search --name '^Head$' | head -n 1)
start_other
xdotool windowactivate --sync "$other_window"
within other_above_head \
    || fail "the activated program's window did not come above the head"
shot 1-other-in-front

# A click on the part of the head the other window leaves free.
read -r hx hy _ _ < <(geometry Head)
xdotool mousemove $((hx + 30)) $((hy + 75)) click 1
within head_above_other \
    || fail "a click on the head did not bring it above the other window"
shot 2-head-in-front
# The click made a note and opened it for typing: the other program's
# activation ends the typing and puts the notes behind again.
sleep 0.6
xdotool windowactivate --sync "$other_window"
within other_above_head \
    || fail "activated again, the other window did not come above the head"
kill "$other"
wait "$other" 2>/dev/null || true
other=

# Kept on top: saved in the defaults, in force from the launch on.
kill -TERM "$pid"
wait_end 50 || fail "the program did not end on SIGTERM"
pid=
grep -q '"keepNotesOnTop"' "$defaults" && fail "Keep Notes on Top was saved though never switched"
sed -i '0,/{/s//{"keepNotesOnTop": true, /' "$defaults"
start_zub
wait_rest Head
head=$(xdotool search --name '^Head$' | head -n 1)
start_other
xdotool windowactivate --sync "$other_window"
sleep 0.5
within head_above_other \
    || fail "kept on top, the head went below the activated window"
shot 3-kept-on-top
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "among-other-windows: ok"
