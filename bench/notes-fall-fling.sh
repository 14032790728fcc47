#!/usr/bin/env bash
# The real program under Xvfb with a window manager and a compositor: thirty
# notes dropped from the top of the screen, then the bottom one flung away
# (the thirty above fall into its place). Reports, for each phase, the
# program's CPU share while the windows move (goal: under 5 % of one core)
# and the gravity tick rate seen on the X server (goal: 50 per second), and
# the CPU used while everything rests afterwards (goal: none).
#
#   bench/notes-fall-fling.sh [BUILD_DIR]      (default: build)
#
# ZUB_BENCH_NOTES sets another number of notes (for comparison: 1).
#
# The tick rate is measured on the head's ConfigureNotify events: every tick
# moves every falling window once (several chains tick at the same instant),
# so moves closer together than 8 ms count as one tick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != "--inside" ]; then
    build=$(cd "${1:-$here/../build}" && pwd)
    export ZUB_BENCH_NOTES
    exec "$here/../tests/e2e/xvfb-session.sh" --compositor -- "$0" --inside "$build/zub"
fi
zub=$2
notes=${ZUB_BENCH_NOTES:-30}
source "$here/../tests/e2e/lib.sh"
xevpid=
cleanup_more() {
    [ -n "$xevpid" ] && kill "$xevpid" 2>/dev/null
}
write_saved_notes "$notes"

hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

# Timestamps (seconds) of the head's moves, one a line, into $1.
watch_head() {
    local id
    id=$(xdotool search --name '^Head$' | head -n 1)
    # The reader ends by itself when xev goes.
    xev -id "$id" -event structure > >(while read -r line; do
        case $line in ConfigureNotify*) echo "$EPOCHREALTIME" ;; esac
    done >"$1") &
    xevpid=$!
    sleep 0.3
}
stop_watch() {
    kill "$xevpid" 2>/dev/null || true
    wait "$xevpid" 2>/dev/null || true
    xevpid=
    sleep 0.1
}

# "ticks duration rate" from a file of move timestamps.
tick_rate() {
    awk 'NR == 1 {first = $1; last = $1; ticks = 1; next}
         {if ($1 - last > 0.008) ticks++; last = $1}
         END {d = last - first; if (ticks > 1 && d > 0) printf "%d %.3f %.1f\n", ticks, d, (ticks - 1) / d; else print "0 0 0"}' "$1"
}

report() { # phase, moves file, cpu ticks used
    read -r ticks duration rate < <(tick_rate "$2")
    share=$(awk -v t="$3" -v hz="$hz" -v d="$duration" 'BEGIN {if (d > 0) printf "%.1f", 100 * t / hz / d; else print "n/a"}')
    printf '%-28s %4d ticks in %5.2f s: %5.1f ticks/s; CPU %3d/%d s = %5s %% of a core\n' \
        "$1" "$ticks" "$duration" "$rate" "$3" "$hz" "$share"
}

start_zub
sleep 1
wait_rest Head 300

# --- Thirty notes falling: the bottom one, carrying all, dropped from the top.
read -r x y _ _ < <(geometry 3)
xdotool mousemove $((x + 30)) $((y + 20)) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x + 30)) $((y + 20 - step * 110))
    sleep 0.05
done
watch_head "$work/fall.txt"
before=$(cpu_ticks)
xdotool mouseup 1
sleep 0.5
wait_rest Head 300
used=$(($(cpu_ticks) - before))
stop_watch
report "$notes notes falling" "$work/fall.txt" "$used"

# --- One flung away: the bottom note flies off, the thirty above drop 40.
read -r x y _ _ < <(geometry 3)
watch_head "$work/fling.txt"
before=$(cpu_ticks)
xdotool mousemove $((x + 20)) $((y + 20)) keydown shift click 1 keyup shift
sleep 0.5
wait_rest Head 300
used=$(($(cpu_ticks) - before))
stop_watch
report "one flung away" "$work/fling.txt" "$used"
[ -z "$(geometry 3)" ] || echo "warning: the flung note is still there" >&2

# --- Resting afterwards.
before=$(cpu_ticks)
sleep 5
printf '%-28s CPU %d ticks in 5 s\n' "resting" $(($(cpu_ticks) - before))
