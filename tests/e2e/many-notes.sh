#!/usr/bin/env bash
# Many notes on one 1280 x 1024 screen: 40 saved notes come to rest wholly on
# the screen in stacks beside the head's, and five clicks on the head keep
# every window there. With "Remember Layout" on, two stacks dragged apart
# come back in their places after a restart.
#
#   many-notes.sh ZUB      (inside an X session with a window manager)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"

read -r screen_w screen_h < <(xdotool getdisplaygeometry)
xdotool mousemove $((screen_w / 2)) $((screen_h / 2))

# "name x y w h" of every note window and the head, sorted by name.
all_geometry() {
    local id
    for id in $(xdotool search --name '^([0-9]+|Head)$' 2>/dev/null); do
        printf '%s ' "$(xdotool getwindowname "$id")"
        xdotool getwindowgeometry --shell "$id" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
    done | sort
}

# Waits until COUNT windows stand still for half a second; prints them.
all_at_rest() {
    local count=$1 last= now= same=0
    for _ in $(seq 150); do
        now=$(all_geometry)
        if [ "$(printf '%s\n' "$now" | grep -c .)" -eq "$count" ] && [ "$now" = "$last" ]; then
            same=$((same + 1))
            if [ "$same" -ge 5 ]; then
                printf '%s\n' "$now"
                return 0
            fi
        else
            same=0
        fi
        last=$now
        sleep 0.1
    done
    fail "the $count windows never came to rest"
}

# Fails for any window not wholly on the screen.
all_on_screen() {
    local name x y w h
    while read -r name x y w h; do
        [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] \
            || fail "$1: window $name at $x,$y ${w}x$h is not wholly on the screen"
    done
}

drag() {
    xdotool mousemove "$1" "$2" mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $(($1 + ($3 - $1) * step / 10)) $(($2 + ($4 - $2) * step / 10))
        sleep 0.03
    done
    xdotool mouseup 1
}

stop_zub() {
    kill -TERM "$pid"
    wait_end 100 || fail "zub did not quit on SIGTERM"
    wait "$pid" || fail "zub quit with status $? on SIGTERM"
    pid=
}

# --- 40 saved notes, then five new ones from the head.
write_saved_notes 40
start_zub
all_at_rest 41 >"$work/launch.txt"
all_on_screen "after the launch" <"$work/launch.txt"
stacks=$(awk '$1 != "Head" {print $2}' "$work/launch.txt" | sort -u | wc -l)
[ "$stacks" -ge 2 ] || fail "40 notes stand in $stacks stack(s) on a $screen_h-line screen"
shot launch
for i in 1 2 3 4 5; do
    read -r x y w h < <(geometry Head)
    xdotool mousemove $((x + 30)) $((y + 75)) click 1
    sleep 0.8
    xdotool type --delay 30 "new $i"
    xdotool key Return
    all_at_rest $((41 + i)) >"$work/click-$i.txt"
    all_on_screen "after click $i" <"$work/click-$i.txt"
done
shot clicks
stop_zub

# --- Remember Layout: two stacks dragged apart come back where they stood.
write_defaults '{"useSound": false, "RememberLayout": true,
  "SavedDocuments": [{"content": "one"}, {"content": "two"}, {"content": "three"}, {"content": "four"}]}'
start_zub
all_at_rest 5 >/dev/null
# The third note carries the fourth and the head: to the left, on the bottom.
read -r x y w h < <(geometry 5)
drag $((x + w / 2)) $((y + h / 2)) $((x + w / 2 - 400)) $((y + h / 2))
all_at_rest 5 >"$work/apart.txt"
read -r _ x3 _ _ _ < <(grep '^3 ' "$work/apart.txt")
read -r _ x5 _ _ _ < <(grep '^5 ' "$work/apart.txt")
[ $((x3 - x5)) -ge 200 ] || fail "the stacks did not come apart: $(tr '\n' ';' <"$work/apart.txt")"
shot apart
stop_zub
start_zub
all_at_rest 5 >"$work/restart.txt"
shot restart
diff -u "$work/apart.txt" "$work/restart.txt" >&2 || fail "the stacks did not come back in their places"
stop_zub
echo "many-notes: ok"
