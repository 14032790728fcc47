#!/usr/bin/env bash
# Kills the program with SIGKILL in the middle of a burst of saves, several
# times over, and checks that the defaults file is whole and readable after
# every kill and that no save went backwards.
#
#   sigkill-saves.sh ZUB DEFAULTS_CHECK    (inside an X session)
set -euo pipefail
zub=$1
check=$2
source "$(dirname "$0")/lib.sh"
clicker=
cleanup_more() {
    [ -n "$clicker" ] && kill "$clicker" 2>/dev/null
}
write_defaults

# Where a press on the head makes a note; nothing while there is no head.
head_point() {
    local x y
    read -r x y _ _ < <(geometry Head) || return 1
    echo $((x + 30)) $((y + 75))
}

# Every press on the head saves, then adds a note; every few presses a text
# is typed so that the saved records change in size as well as in number.
burst() {
    local n=0 x y
    while :; do
        read -r x y < <(head_point) || { sleep 0.05; continue; }
        xdotool mousemove "$x" "$y" click 1
        n=$((n + 1))
        if [ $((n % 3)) -eq 0 ]; then
            wait_until 10 editor_open || continue
            xdotool type --delay 5 "note $n with a somewhat longer text"
        fi
        sleep 0.05
    done
}

previous=0
# Kill delays in seconds: early, mid-burst and late, a different moment of
# the write each time.
for delay in 0.4 0.9 1.3 1.7 2.2 2.9; do
    start_zub
    wait_rest Head
    burst &
    clicker=$!
    sleep "$delay"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    kill "$clicker" 2>/dev/null
    wait "$clicker" 2>/dev/null || true
    clicker=

    "$check" "$defaults" >"$work/state.txt" || fail "defaults file not whole after a kill at ${delay}s"
    records=$(head -n 1 "$work/state.txt" | awk '{print $2}')
    [ "$records" -ge "$previous" ] || fail "saved notes went from $previous to $records after a kill at ${delay}s"
    previous=$records
    if ls "$(dirname "$defaults")" | grep -q unreadable; then
        fail "a defaults file was found unreadable after a kill at ${delay}s"
    fi
    echo "sigkill-saves: kill at ${delay}s: $records notes saved, file whole"
done
[ "$previous" -gt 0 ] || fail "no save happened at all"
echo "sigkill-saves: ok"
