#!/usr/bin/env bash
# Nothing made is lost, as a person would find: a recolour and a fling are on
# disk two seconds later (SIGKILL then), a flung note comes back from the Zub
# menu, a save that fails shows a message and says when it works again, and
# text typed while the X server goes away is saved. The last step ends the X
# session, so it comes last.
#
#   nothing-lost.sh ZUB DEFAULTS_CHECK    (inside an X session with a window manager)
set -euo pipefail
zub=$1
check=$2
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
# No session bus: notices come in Zub's own window, which the script can see.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus

# An archived grey (0.5, 0.5, 0.5, 1), a colour no entry of the table has.
grey=$(printf 'zubcolor1\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x80\x3f' | base64)
write_two_grey_notes() {
    printf '{"useSound": false, "SavedDocuments": [{"content": "milk", "color": {"data": "%s"}}, {"content": "eggs", "color": {"data": "%s"}}]}\n' \
        "$grey" "$grey" >"$defaults"
}

kill_zub() {
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

# The saved colour of the note with this text, or nothing.
saved_color() { "$check" "$defaults" | awk -F'\t' -v text="$1" '$1 == text {print $2}'; }
saved_count() { "$check" "$defaults" | head -n 1 | awk '{print $2}'; }

about_button() {
    local hx hy
    read -r hx hy _ _ < <(geometry Head)
    echo $((hx + 100)) $((hy + 138))
}

# Waits up to TRIES tenths of a second for a window whose name matches.
wait_window() {
    for _ in $(seq "${2:-100}"); do
        xdotool search --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# --- A recolour survives a SIGKILL two seconds later.
write_two_grey_notes
start_zub
wait_rest 3
wait_rest Head
read -r x y _ _ < <(geometry 3)
xdotool mousemove $((x + 30)) $((y + 20)) click 3
wait_until 30 menu_open || fail "no colour menu"
click_menu_item first
sleep 2
kill_zub
color=$(saved_color milk)
[ -n "$color" ] && [ "$color" != "-" ] || fail "no saved colour for the recoloured note"
[ "$color" != "$grey" ] || fail "the recolour was lost to a SIGKILL two seconds later"
[ "$(saved_color eggs)" = "$grey" ] || fail "the other note changed colour"
echo "nothing-lost: recolour: ok"

# --- A fling survives a SIGKILL two seconds after the note is gone.
start_zub
wait_rest 4
wait_rest Head
read -r x y _ _ < <(geometry 4)
shift_click_away $((x + 20)) $((y + 20)) 4 || fail "the flung note's window is still there"
sleep 2
kill_zub
[ "$(saved_count)" = 1 ] || fail "the flung note came back after a SIGKILL: $(saved_count) notes saved"
echo "nothing-lost: fling: ok"

# --- Bring Back Flung Note, the second item of the Zub menu.
start_zub
wait_rest 3
wait_rest Head
read -r x y < <(about_button)
xdotool mousemove "$x" "$y" click 3
sleep 0.7
shot 1-menu
xdotool key Down Down Return
wait_window '^4$' 50 || fail "Bring Back Flung Note brought no note"
wait_rest 4
wait_rest Head
shot 2-brought-back
sleep 1
[ "$(saved_count)" = 2 ] || fail "the brought back note was not saved"
[ "$("$check" "$defaults" | sed -n 3p | cut -f1)" = eggs ] || fail "the brought back note lost its text"
echo "nothing-lost: bring back: ok"

# --- A save that fails: a folder where the defaults file was.
rm "$defaults"
mkdir "$defaults"
read -r x y _ _ < <(geometry 4)
xdotool mousemove $((x + 30)) $((y + 20)) click 3
sleep 0.7
xdotool key Down Down Return
wait_window '^Zub cannot save your notes$' 30 || fail "no message about the failed save"
sleep 0.5
shot 3-cannot-save
grep -q 'cannot save the defaults' "$work/zub.log" || fail "nothing on stderr about the failed save"
rmdir "$defaults"
wait_window '^Zub saves your notes again$' 60 || fail "no message that saving works again"
shot 4-saves-again
# It closes by itself (the failure's message would wait for OK).
for _ in $(seq 150); do
    xdotool search --onlyvisible --name '^Zub saves your notes again$' >/dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Zub saves your notes again$' >/dev/null 2>&1 && fail "the message that saving works again stays"
[ "$(saved_count)" = 2 ] || fail "the notes were not saved once saving worked again"
[ "$(saved_color eggs)" != "$grey" ] || fail "the recolour made while saving failed was lost"
echo "nothing-lost: failed save: ok"

# --- The X server goes away while a text is typed: the text is saved.
read -r x y _ _ < <(geometry Head)
xdotool mousemove $((x + 30)) $((y + 75)) click 1
sleep 0.8
xdotool type --delay 20 "typed as X went away"
sleep 0.3
[ -n "${ZUB_XVFB_PID:-}" ] || fail "no X server to end (ZUB_XVFB_PID)"
kill -KILL "$ZUB_XVFB_PID"
wait_end 100 || fail "Zub still runs without its X server"
pid=
grep -q '"typed as X went away"' "$defaults" || fail "the text typed as X went away was lost"
[ "$(saved_count)" = 3 ] || fail "notes were lost as X went away: $(saved_count) saved"
echo "nothing-lost: X server gone: ok"
echo "nothing-lost: ok"
