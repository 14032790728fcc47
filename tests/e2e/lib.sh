# Helpers for the scripts that drive the real program under X (tests/e2e and
# bench), sourced after `set -euo pipefail`:
#
#   source "$(dirname "$0")/lib.sh"
#
# Sourcing makes a private folder $work with a fresh config folder
# ($XDG_CONFIG_HOME, the defaults file at $defaults) that goes at exit, along
# with the program if it still runs ($pid). A script that starts more helper
# processes defines `cleanup_more` to end them.
#
# Messages start with the script's name. A script that sets $shots gets a
# screenshot of the whole screen on failure and can take more with `shot`.

e2e_name=$(basename "$0" .sh)
work=$(mktemp -d)
pid=
export XDG_CONFIG_HOME=$work/config
export XDG_STATE_HOME=$work/state
defaults=$XDG_CONFIG_HOME/zub/defaults.json
mkdir -p "$(dirname "$defaults")"

e2e_cleanup() {
    if declare -F cleanup_more >/dev/null; then
        cleanup_more || true
    fi
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap e2e_cleanup EXIT

fail() {
    echo "$e2e_name: $*" >&2
    if [ -n "${shots:-}" ]; then
        /usr/bin/import -window root "$shots/failure.png" 2>/dev/null || true
    fi
    exit 1
}

# The screen as $shots/NAME-WHAT.png, or $shots/NAME.png without WHAT.
shot() { /usr/bin/import -window root "$shots/$e2e_name${1:+-$1}.png"; }

# Sound stays off unless the JSON given says otherwise: the test machines
# may have no sound server, and a waiting sound slows every click.
write_defaults() {
    local json=${1:-}
    [ -n "$json" ] || json='{"useSound": false}'
    echo "$json" >"$defaults"
}

# A defaults file with COUNT saved notes, their texts from the printf FORMAT
# (given the note's number; default "Note %d").
write_saved_notes() {
    local count=$1 format=${2:-Note %d} i
    {
        printf '{"useSound": false, "SavedDocuments": ['
        for i in $(seq "$count"); do
            [ "$i" -gt 1 ] && printf ','
            printf "{\"content\": \"$format\"}" "$i"
        done
        printf ']}\n'
    } >"$defaults"
}

# "x y w h" of the window with exactly this name, or nothing (status 0 either
# way, so that `v=$(geometry …)` does not end a script under set -e).
geometry() {
    local id
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1) || return 0
    [ -n "$id" ] || return 0
    window_geometry "$id"
}
window_geometry() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

# Prints the geometry of window NAME once it exists and has stood still for
# STILL samples a tenth of a second apart (default 5: half a second). Status
# 1, with the last geometry seen, if that does not happen within TRIES
# samples (default 200).
rest_geometry() {
    local name=$1 tries=${2:-200} still=${3:-5} last= now= same=0
    for _ in $(seq "$tries"); do
        now=$(geometry "$name")
        if [ -n "$now" ] && [ "$now" = "$last" ]; then
            same=$((same + 1))
            if [ "$same" -ge "$still" ]; then
                echo "$now"
                return 0
            fi
        else
            same=0
        fi
        last=$now
        sleep 0.1
    done
    echo "$last"
    return 1
}

# Waits until window NAME has come to rest: rest_geometry or fail.
wait_rest() {
    local last
    last=$(rest_geometry "$@") || fail "window $1 never came to rest (last: $last)"
}

# Shift-clicks at X Y and holds Shift until window NAME is gone, up to TRIES
# tenths of a second (default 50); status 1 if it is still there. The
# program asks for the keys held when it handles the press, which may be
# well after the click under load: Shift let go at once would be missed.
shift_click_away() {
    local x=$1 y=$2 name=$3 tries=${4:-50} gone=1
    xdotool mousemove "$x" "$y" keydown shift click 1
    for _ in $(seq "$tries"); do
        [ -z "$(geometry "$name")" ] && { gone=0; break; }
        sleep 0.1
    done
    xdotool keyup shift
    return "$gone"
}

# Polls COMMAND (with its arguments) every tenth of a second until it
# succeeds, at most TRIES times; status 1 if it never does.
wait_until() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The opposite of COMMAND's status, for wait_until.
not() { ! "$@"; }

# The ids of the program's shown windows.
shown_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true; }

# Whether one of the program's windows has the keyboard: only the editor
# ever takes it.
editor_open() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    shown_windows | grep -qx "$focus"
}

# Whether window ID (decimal) stands right on the root window: not inside a
# tray or another program's window.
on_root() {
    local parent root
    parent=$(xwininfo -tree -id "$1" 2>/dev/null | awk '/Parent window id/{print $4}')
    root=$(xwininfo -root | awk '/Window id/{print $4}')
    [ -n "$parent" ] && [ "$parent" = "$root" ]
}

# Whether a menu of the program is open: a shown, unnamed window of its own
# on the root window that does not have the keyboard (the editor does; the
# notes and the head have names; a tray icon sits inside the tray).
menu_open() { [ -n "$(menu_window)" ]; }
menu_window() {
    local focus id
    focus=$(xdotool getwindowfocus 2>/dev/null || true)
    for id in $(shown_windows); do
        [ "$id" = "$focus" ] && continue
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Zub ] || continue
        on_root "$id" && { echo "$id"; return 0; }
    done
    return 0
}

# Clicks the first (first) or last (last) item of the open menu. A click
# reaches the menu however soon after it shows, where keys typed before it
# takes the keyboard go to another window.
click_menu_item() {
    local id x y w h
    id=$(menu_window)
    [ -n "$id" ] || return 1
    read -r x y w h < <(window_geometry "$id")
    if [ "$1" = first ]; then y=$((y + 12)); else y=$((y + h - 12)); fi
    xdotool mousemove $((x + w / 2)) "$y" sleep 0.2 click 1
}

# Whether window NAME exists.
window_exists() { [ -n "$(geometry "$1")" ]; }

# Starts the program in the background ($pid; its output in $work/zub.log)
# and waits up to ten seconds for its head window.
start_zub() {
    "$zub" >>"$work/zub.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        [ -n "$(geometry Head)" ] && return 0
        sleep 0.1
    done
    fail "no window named Head"
}

# Waits up to TRIES tenths of a second (default 100) for the program to end;
# status 1 if it still runs.
wait_end() {
    for _ in $(seq "${1:-100}"); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}
