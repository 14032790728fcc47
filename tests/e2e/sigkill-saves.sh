#!/usr/bin/env bash
# Kills the program with SIGKILL in the middle of a burst of saves, several
# times over, and checks that the defaults file is whole and readable after
# every kill and that no save went backwards.
#
#   sigkill-saves.sh ZUB DEFAULTS_CHECK    (inside an X session)
set -euo pipefail
zub=$1
check=$2
work=$(mktemp -d)
pid=
clicker=
cleanup() {
    [ -n "$clicker" ] && kill "$clicker" 2>/dev/null
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$work/config
defaults=$XDG_CONFIG_HOME/zub/defaults.json
mkdir -p "$(dirname "$defaults")"
echo '{"useSound": false}' >"$defaults"

fail() {
    echo "sigkill-saves: $*" >&2
    exit 1
}

head_point() {
    local id
    id=$(xdotool search --name '^Head$' 2>/dev/null | head -n 1) || return 1
    [ -n "$id" ] || return 1
    xdotool getwindowgeometry --shell "$id" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x + 30, y + 75}'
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
            sleep 0.35
            xdotool type --delay 5 "note $n with a somewhat longer text"
        fi
        sleep 0.05
    done
}

previous=0
# Kill delays in seconds: early, mid-burst and late, a different moment of
# the write each time.
for delay in 0.4 0.9 1.3 1.7 2.2 2.9; do
    "$zub" >>"$work/zub.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        head_point >/dev/null && break
        sleep 0.1
    done
    sleep 1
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
