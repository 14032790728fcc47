#!/usr/bin/env bash
# Typing reaches the new note, and only the note: another program's window
# holds the keyboard when the head is clicked; the keys typed then go to the
# note's editor, which lies over the note, undecorated and out of taskbar and
# pager, and none reach that window.
#
#   typing.sh ZUB      (inside an X session, with or without a window manager)
set -euo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
write_defaults

have_wm=0
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && have_wm=1

# An ordinary window of another program that reports every key it gets.
xev -name KeyLog -geometry 300x200+900+100 >"$work/keylog.txt" 2>&1 &
xev_pid=$!
cleanup_more() { kill "$xev_pid" 2>/dev/null; }
keylog=
for _ in $(seq 100); do
    keylog=$(xdotool search --name '^KeyLog$' 2>/dev/null | head -n 1) && [ -n "$keylog" ] && break
    sleep 0.1
done
[ -n "$keylog" ] || fail "the key-logging window did not appear"

focused() { xdotool getwindowfocus 2>/dev/null || true; }
# The window that holds window $1 among the root's children (its frame).
toplevel() {
    local w=$1 parent
    while :; do
        parent=$(xwininfo -id "$w" -children | awk '/Parent window id:/{print $4}')
        [ "$parent" = "$(xwininfo -root | awk '/Window id:/{print $4}')" ] && break
        [ -z "$parent" ] && break
        w=$parent
    done
    echo $((w))
}

start_zub
wait_rest Head

give_keylog_focus() {
    if [ "$have_wm" -eq 1 ]; then
        xdotool windowactivate --sync "$keylog" 2>/dev/null || true
    fi
    xdotool windowfocus --sync "$keylog" 2>/dev/null || true
    for _ in $(seq 200); do
        [ "$(focused)" = "$keylog" ] && return 0
        sleep 0.1
    done
    fail "the key-logging window never got the focus"
}
key_presses() { grep -c KeyPress "$work/keylog.txt" || true; }
# Types a key into the key-logging window and waits until it is logged: the
# keys sent before it have then all been logged too.
type_into_keylog() {
    local had
    had=$(key_presses)
    give_keylog_focus
    xdotool type --delay 20 "x"
    for _ in $(seq 100); do
        [ "$(key_presses)" -gt "$had" ] && return 0
        sleep 0.1
    done
    fail "the key-logging window logs no keys: the check below would prove nothing"
}
# Its own keys are no part of the test.
type_into_keylog
before=$(key_presses)

read -r x y _ _ < <(geometry Head)
xdotool mousemove $((x + 30)) $((y + 75)) click 1
editor=
for _ in $(seq 200); do
    f=$(focused)
    if [ -n "$f" ] && [ "$f" != "$keylog" ] && [ "$(xdotool getwindowname "$f" 2>/dev/null)" = Zub ]; then
        editor=$f
        break
    fi
    sleep 0.1
done
[ -n "$editor" ] || fail "the editor did not take the focus (focus: $(focused))"
wait_rest 3

# Undecorated, out of taskbar and pager, right over the note and above it.
states=$(xprop -id "$editor" _NET_WM_STATE)
for s in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
    echo "$states" | grep -q "$s" || fail "the editor lacks $s: $states"
done
xprop -id "$editor" _MOTIF_WM_HINTS | grep -q '= 0x2, 0x0, 0x0' || fail "the editor asks for decorations"
# The editor follows the note a moment later, and the manager may first put
# it where it likes.
over_note() {
    read -r x3 y3 w3 _ < <(geometry 3)
    eval "$(xdotool getwindowgeometry --shell "$editor")"
    [ "$X" -eq $((x3 + 10)) ] && [ "$Y" -eq $((y3 + 10)) ] && [ "$WIDTH" -eq $((w3 - 28)) ]
}
for _ in $(seq 100); do
    over_note && break
    sleep 0.1
done
over_note || fail "the editor lies at $X,$Y width $WIDTH; the note at $x3,$y3 width $w3"
frame=$(toplevel "$editor")
note=$(xdotool search --name '^3$' | head -n 1)
order=$(xwininfo -root -children | grep -Eo '^ +0x[0-9a-f]+' | while read -r w; do echo $((w)); done)
first=$(echo "$order" | grep -m 1 -x -e "$frame" -e "$((note))" || true)
[ "$first" = "$frame" ] || fail "the editor stands below its note"
shot editing

xdotool type --delay 40 "hello typing"
xdotool key Return
for _ in $(seq 50); do
    grep -q '"hello typing"' "$defaults" && break
    sleep 0.1
done
grep -q '"hello typing"' "$defaults" || fail "the typed text was not saved"
xwininfo -id "$editor" | grep -q IsUnMapped || fail "the editor stays on the screen after Return"
xwininfo -name "Zub editor picture" | grep -q IsUnMapped || fail "the editor's picture stays on the screen after Return"
# A key of its own after them: a key meant for the note that went astray is
# logged by the time this one is.
type_into_keylog
after=$(key_presses)
[ "$after" -eq $((before + 1)) ] || fail "$((after - before - 1)) keys meant for the note reached the other window"
grep -q 'keyboard' "$work/zub.log" && fail "zub warned: $(cat "$work/zub.log")"
kill -0 "$pid" 2>/dev/null || fail "zub died"
echo "$e2e_name: ok"
