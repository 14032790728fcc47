#!/usr/bin/env bash
# The real program under Xvfb with a window manager, started with 100 saved
# notes: reports the time from starting the process until the head window is
# mapped, until every restored note exists, and until the first gravity tick
# has moved the head (the first frame in which the notes fall into view).
# Best of five runs, in milliseconds; polling adds a few ms to each figure.
#
#   bench/start-first-frame.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != "--inside" ]; then
    build=$(cd "${1:-$here/../build}" && pwd)
    exec "$here/../tests/e2e/xvfb-session.sh" --wm -- "$0" --inside "$build/zub"
fi
zub=$2
notes=100
runs=5
source "$here/../tests/e2e/lib.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
head_y() {
    local id
    id=$(xdotool search --onlyvisible --name '^Head$' 2>/dev/null | head -n 1) || return 1
    [ -n "$id" ] || return 1
    xdotool getwindowgeometry --shell "$id" | awk -F= '/^Y=/{print $2}'
}

best_map=999999
best_all=999999
best_frame=999999
for _ in $(seq $runs); do
    write_saved_notes "$notes" 'Note %d: buy milk, call home'
    start=$(now_ms)
    "$zub" >/dev/null 2>&1 &
    pid=$!
    first_y=
    mapped=
    all=
    frame=
    for _ in $(seq 2000); do
        if y=$(head_y); then
            [ -z "$mapped" ] && mapped=$(now_ms) && first_y=$y
            [ -z "$all" ] && xdotool search --name "^$((notes + 2))\$" >/dev/null 2>&1 && all=$(now_ms)
            [ -n "$all" ] && [ "$y" != "$first_y" ] && frame=$(now_ms) && break
        fi
        sleep 0.005
    done
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    [ -n "$frame" ] || fail "the head never moved"
    ((mapped - start < best_map)) && best_map=$((mapped - start))
    ((all - start < best_all)) && best_all=$((all - start))
    ((frame - start < best_frame)) && best_frame=$((frame - start))
done
echo "start-first-frame: $notes saved notes: head mapped ${best_map} ms, all notes made ${best_all} ms, first frame ${best_frame} ms (best of $runs)"
