#!/usr/bin/env bash
# The real program under Xvfb with a window manager and a compositor: thirty
# notes dropped from the top of the screen, then the bottom one flung away
# (the thirty above fall into its place). Reports, for each phase, the
# program's CPU share while the windows move (goal: under 5 % of one core)
# and the gravity tick rate (goal: 50 per second), and
# the CPU used while everything rests afterwards (goal: none).
#
#   bench/notes-fall-fling.sh [BUILD_DIR]      (default: build)
#
# ZUB_BENCH_NOTES sets another number of notes (for comparison: 1).
#
# Ticks are counted exactly: the program runs with ZUB_DEBUG=tick and writes
# the time of every pass of its run loop that fired a timer (at rest no timer
# is armed, so every pass while notes move is a gravity tick). CPU time is
# the program's, all threads, from the scheduler's nanosecond counters, taken
# from the action that starts a phase until no tick came for a second; the
# share divides it by the time from that action to the phase's last tick.
# Several chains of falls may tick in one pass, or a few milliseconds apart
# (as when the flung note's neighbours start falling): the rate is of passes.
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
write_saved_notes "$notes"
ticks=$work/ticks.txt
: >"$ticks"
export ZUB_DEBUG=tick ZUB_LOG_FILE=$ticks

# Nanoseconds of CPU used by all the program's threads so far.
cpu_ns() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
tick_count() { wc -l <"$ticks"; }

# Waits until no tick came for a second (up to a minute).
wait_ticks_stop() {
    local last now same=0
    last=$(tick_count)
    for _ in $(seq 600); do
        sleep 0.1
        now=$(tick_count)
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ "$same" -ge 10 ] && return 0
        else
            same=0
        fi
        last=$now
    done
    fail "the notes never came to rest"
}

report() { # phase, start time, CPU ns used
    awk -v name="$1" -v t0="$2" -v ns="$3" '
        $NF >= t0 {if (!n) first = $NF; last = $NF; n++}
        END {
            span = n ? last - t0 : 0
            rate = n > 1 ? (n - 1) / (last - first) : 0
            share = span > 0 ? 100 * ns / 1e9 / span : 0
            printf "%-20s %4d ticks, %5.1f ticks/s; %4.0f ms CPU in %5.2f s = %5.1f %% of a core\n", name, n, rate, ns / 1e6, span, share
        }' "$ticks"
}

start_zub
wait_ticks_stop

# --- Thirty notes falling: the bottom one, carrying all, dropped from the top.
read -r x y _ _ < <(geometry 3)
xdotool mousemove $((x + 30)) $((y + 20)) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x + 30)) $((y + 20 - step * 110))
    sleep 0.05
done
sleep 0.3
before=$(cpu_ns)
t0=$EPOCHREALTIME
xdotool mouseup 1
wait_ticks_stop
report "$notes notes falling" "$t0" $(($(cpu_ns) - before))

# --- One flung away: the bottom note flies off, the thirty above drop 40.
read -r x y _ _ < <(geometry 3)
xdotool mousemove $((x + 20)) $((y + 20))
sleep 0.3
before=$(cpu_ns)
t0=$EPOCHREALTIME
xdotool keydown shift click 1 keyup shift
wait_ticks_stop
report "one flung away" "$t0" $(($(cpu_ns) - before))
[ -z "$(geometry 3)" ] || echo "warning: the flung note is still there" >&2

# --- Resting afterwards.
before=$(cpu_ns)
count=$(tick_count)
sleep 5
printf '%-20s %4d ticks; %4.0f ms CPU in 5 s\n' "resting" $(($(tick_count) - count)) "$(awk -v ns=$(($(cpu_ns) - before)) 'BEGIN {print ns / 1e6}')"
