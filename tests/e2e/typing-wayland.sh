#!/usr/bin/env bash
# Typing reaches the new note under a Wayland compositor, through XWayland,
# with the input coming through the compositor as a keyboard's and a mouse's
# would: a native Wayland client (weston-terminal, its shell logging every
# line it reads) holds the keyboard when Zub starts; the head is clicked, a
# text typed and Return pressed. The note must hold the text, and the
# terminal must have read none of it.
#
#   typing-wayland.sh ZUB INPUT [SCREENSHOT]    (inside tests/e2e/wayland-session.sh)
#
# INPUT is the rig's input tool (zub_kwin_fake_input, zub_mutter_input),
# which reads lines such as `click X Y`, `type TEXT` and `key Return` and
# answers each with "ok". xdotool is used to read where windows are, never
# for input: its events start inside XWayland, behind the compositor's back.
# Under KWin, SCREENSHOT (zub_kwin_screenshot) shows that the editor stands
# above its note on the screen as KWin draws it.
set -euo pipefail
zub=$1
input=$2
screenshot=${3:-}
source "$(dirname "$0")/lib.sh"
write_defaults
export QT_QPA_PLATFORM=xcb

skip() {
    echo "$e2e_name: skipped: $*" >&2
    exit 77
}
command -v weston-terminal >/dev/null || skip "weston-terminal is not installed (scripts/apt-packages-optional.txt)"
[ -x "$input" ] || skip "no input tool for this compositor: $input"

# The terminal's shell: every line the terminal gets, into the log.
keylog=$work/terminal.txt
: >"$keylog"
cat >"$work/logshell.sh" <<EOF
#!/bin/sh
exec cat >>"$keylog"
EOF
chmod +x "$work/logshell.sh"
weston-terminal --shell="$work/logshell.sh" >>"$work/terminal.log" 2>&1 &
terminal_pid=$!
coproc INPUT { "$input"; }
input_pid=$INPUT_PID
cleanup_more() { kill "$terminal_pid" "$input_pid" 2>/dev/null; }
send() {
    local reply=
    echo "$*" >&"${INPUT[1]}"
    read -r -t 30 reply <&"${INPUT[0]}" || true
    [ "$reply" = ok ]
}

# The terminal shows and takes the keyboard; proven by a line typed into it.
terminal_ready=0
for _ in $(seq 40); do
    sleep 0.5
    send type ready && send key Return || true
    if grep -q ready "$keylog"; then
        terminal_ready=1
        break
    fi
done
[ "$terminal_ready" -eq 1 ] || fail "the terminal never read a line typed into it: $(cat "$work/terminal.log")"
: >"$keylog"

start_zub
wait_rest Head
read -r x y _ _ < <(geometry Head)
send click $((x + 30)) $((y + 75)) || fail "the click on the head did not go through"
# The editor opens 0.3 s after the click and has half a second to get the
# keyboard before Zub says it did not.
sleep 1.5
editor=$(xdotool getwindowfocus 2>/dev/null || true)
name=$(xdotool getwindowname "$editor" 2>/dev/null || true)
[ "$name" = Zub ] || echo "$e2e_name: the X focus is on '$name' ($editor), not on the editor" >&2
# "R,G,B" of pixel X,Y of an image.
pixel() { /usr/bin/convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
if [ "$ZUB_COMPOSITOR" = kwin ] && [ -x "$screenshot" ]; then
    read -r x3 y3 w3 h3 < <(geometry 3)
    "$screenshot" "$x3" "$y3" "$w3" "$h3" "$work/note.png" || fail "KWin gave no screenshot"
    # The empty editor is white, 10 px inside the note's left and top edges.
    inside=$(pixel "$work/note.png" 90 20)
    beside=$(pixel "$work/note.png" 4 20)
    [ "$inside" = 255,255,255 ] && [ "$beside" != 255,255,255 ] \
        || fail "the editor is not seen over its note (editor's place $inside, the note beside it $beside)"
fi
send type "hello $ZUB_COMPOSITOR" && send key Return || fail "the typing did not go through"
saved=0
for _ in $(seq 30); do
    if grep -q "\"hello $ZUB_COMPOSITOR\"" "$defaults"; then
        saved=1
        break
    fi
    sleep 0.1
done
sleep 0.5
if [ -s "$keylog" ]; then
    fail "the terminal read keys meant for the note: '$(cat "$keylog")'; zub said: $(cat "$work/zub.log")"
fi
[ "$saved" -eq 1 ] || fail "the typed text was not saved; zub said: $(cat "$work/zub.log")"
kill -0 "$pid" 2>/dev/null || fail "zub died"
echo "$e2e_name ($ZUB_COMPOSITOR): ok"
