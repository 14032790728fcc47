#!/usr/bin/env bash
# Editing a note as a Linux user would: Shift+Return breaks the line, Escape
# drops what was typed, Ctrl+Z takes it back; the editor of the note at the
# bottom of the screen stays on the screen while twelve lines go in; a note of
# a megabyte takes the keys typed the moment it opens.
#
#   editor.sh ZUB      (inside an X session with a window manager)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
write_defaults

screen_height=$(xdotool getdisplaygeometry | awk '{print $2}')

# The window that has the keyboard: the editor while editing.
focus_geometry() {
    xdotool getwindowfocus getwindowgeometry --shell 2>/dev/null \
        | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

# Waits until the defaults file holds (or, with "!", no longer holds) a text.
wait_saved() {
    local want=$1 text=$2
    for _ in $(seq 50); do
        if grep -qF -- "$text" "$defaults" 2>/dev/null; then
            [ "$want" = yes ] && return 0
        else
            [ "$want" = no ] && return 0
        fi
        sleep 0.1
    done
    fail "defaults file: expected '$text' to be $([ "$want" = yes ] && echo saved || echo gone)"
}

# Waits up to two seconds for the editor to take the keyboard.
wait_editor() {
    for _ in $(seq 20); do
        read -r _ _ w _ < <(focus_geometry)
        [ "${w:-0}" -eq 172 ] && return 0
        sleep 0.1
    done
    fail "the editor did not open"
}

double_click_note() {
    read -r x y w _ < <(geometry "$1")
    xdotool mousemove $((x + w / 2)) $((y + 20)) click --repeat 2 --delay 150 1
}

start_zub
wait_rest Head

# --- A new note: two lines with Shift+Return, saved with a line feed.
read -r x y _ _ < <(geometry Head)
xdotool mousemove $((x + 30)) $((y + 75)) click 1
wait_editor
xdotool type --delay 30 "first"
xdotool key shift+Return
xdotool type --delay 30 "second"
shot 1-two-lines
xdotool key Return
wait_rest 3
wait_saved yes 'first\nsecond'

# --- Escape: the note keeps its saved text, nothing new is saved.
double_click_note 3
wait_editor
xdotool type --delay 30 "dropped"
xdotool key Escape
sleep 0.5
wait_saved no 'dropped'
grep -qF 'first\nsecond' "$defaults" || fail "Escape lost the saved text"
shot 2-escaped

# --- Ctrl+Z takes back what was typed; Return then saves the old text.
double_click_note 3
wait_editor
xdotool type --delay 30 "undone"
xdotool key ctrl+z
xdotool key Return
sleep 0.5
wait_saved no 'undone'
grep -qF 'first\nsecond' "$defaults" || fail "Ctrl+Z did not give the old text back"

# --- Twelve lines into the note at the bottom: the editor's bottom stays on the screen.
wait_rest 3
double_click_note 3
wait_editor
xdotool key ctrl+End
grown=0
for i in $(seq 12); do
    xdotool key shift+Return
    xdotool type --delay 10 "line $i"
    sleep 0.1
    read -r ex ey ew eh < <(focus_geometry)
    [ $((ey + eh)) -le "$screen_height" ] || fail "line $i: the editor's bottom is below the screen: y=$ey h=$eh"
    [ "$eh" -gt 150 ] && grown=1
done
[ "$grown" -eq 1 ] || fail "the editor did not grow with twelve lines (h=$eh)"
shot 3-twelve-lines
xdotool key Return
wait_saved yes 'line 12'

# --- A megabyte of text: the keys typed as it opens all arrive.
kill -TERM "$pid"
wait_end || fail "zub did not end on SIGTERM"
pid=
# Lines of 70 letters, each ended by an escaped line feed inside the JSON string.
long=$(head -c 1000000 /dev/zero | tr '\0' 'x' | fold -w 70 | sed 's/$/\\n/' | tr -d '\n')
printf '{"useSound": false, "SavedDocuments": [{"content": "%s"}]}\n' "$long" >"$defaults"
start_zub
wait_rest Head 300
wait_rest 3 300
read -r x y w _ < <(geometry 3)
# A tenth of a second after the double click, as a quick typist would.
xdotool mousemove $((x + w / 2)) $((y + 20)) click --repeat 2 --delay 150 1 sleep 0.1 key --delay 5 a b c Return
wait_saved yes '"abc"'
shot 4-long
kill -0 "$pid" 2>/dev/null || fail "zub died"
echo "editor: ok"
