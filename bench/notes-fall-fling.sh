#!/usr/bin/env bash
# The real program under Xvfb with a window manager, and a compositor unless
# told otherwise: thirty notes dropped from the top of the screen, then the
# bottom one flung away (the thirty above fall into its place), then a stack
# of five dragged about for five seconds, then five seconds of rest. Reports
# for each phase the CPU share of the program (all threads), of the X server
# and of the compositor, the gravity tick rate and the longest and the
# spread of the intervals between ticks; each figure with its goal beside it.
#
#   bench/notes-fall-fling.sh [BUILD_DIR]      (default: build)
#
# ZUB_BENCH_NOTES sets another number of notes (for comparison: 1);
# ZUB_BENCH_COMPOSITOR=0 runs without a compositor (openbox alone);
# ZUB_BENCH_SCREEN the screen's size in pixels (default 1280x1024).
#
# Ticks are counted exactly: the program runs with ZUB_DEBUG=tick and writes
# the time of every pass of its run loop that fired a timer (at rest no timer
# is armed, so every pass while notes move is a gravity tick). CPU times are
# the scheduler's nanosecond counters of every thread, taken from the action
# that starts a phase until no tick came for a second; a share divides one by
# the time from that action to the phase's last tick (the drag: by its five
# seconds). Several chains of falls may tick in one pass, or a few
# milliseconds apart (as when the flung note's neighbours start falling): the
# rate is of passes, and the intervals are between passes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != "--inside" ]; then
    build=$(cd "${1:-$here/../build}" && pwd)
    export ZUB_BENCH_NOTES
    session=--compositor
    [ "${ZUB_BENCH_COMPOSITOR:-1}" = 0 ] && session=--wm
    exec "$here/../tests/e2e/xvfb-session.sh" "$session" --size "${ZUB_BENCH_SCREEN:-1280x1024}" -- \
        "$0" --inside "$build/zub"
fi
zub=$2
notes=${ZUB_BENCH_NOTES:-30}
source "$here/../tests/e2e/lib.sh"
write_saved_notes "$notes"
ticks=$work/ticks.txt
: >"$ticks"
export ZUB_DEBUG=tick ZUB_LOG_FILE=$ticks
server=${ZUB_XVFB_PID:-}
compositor=${ZUB_COMPOSITOR_PID:-}

# Nanoseconds of CPU used by all threads of a process so far (0 without one).
cpu_ns() {
    [ -n "$1" ] || { echo 0; return; }
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'
}
tick_count() { wc -l <"$ticks"; }
snapshot() { echo "$(cpu_ns "$pid") $(cpu_ns "$server") $(cpu_ns "$compositor")"; }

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

# Phase name, start time, CPU snapshot at the start and now, the program's
# goal in % of a core, and the time to divide by (default: to the last tick).
report() {
    local name=$1 t0=$2 goal=$5 span=${6:-}
    read -r z0 x0 c0 <<<"$3"
    read -r z1 x1 c1 <<<"$4"
    awk -v name="$name" -v t0="$t0" -v zub=$((z1 - z0)) -v x=$((x1 - x0)) -v comp=$((c1 - c0)) \
        -v compositor="$compositor" -v goal="$goal" -v fixed="$span" '
        $NF >= t0 {t[++n] = $NF}
        END {
            # Passes more than 200 ms after the one before them at the end
            # are other timers (the save half a second after a fling).
            while (n > 1 && t[n] - t[n - 1] > 0.2) n--
            first = t[1]; last = t[n]
            for (i = 2; i <= n; i++) {
                gap = 1000 * (t[i] - t[i - 1])
                if (gap > worst) worst = gap
                bucket[gap < 22 ? 0 : gap < 25 ? 1 : gap < 30 ? 2 : gap < 50 ? 3 : 4]++
            }
            span = fixed != "" ? fixed : n ? last - t0 : 0
            rate = n > 1 ? (n - 1) / (last - first) : 0
            if (n > 1)
                printf "%s: %d ticks, %.1f ticks/s (goal 49.4) in %.2f s\n", name, n, rate, span
            else
                printf "%s: %d ticks in %.2f s\n", name, n, span
            if (span > 0) {
                printf "  zub CPU       %5.1f %% of a core%s\n", 100 * zub / 1e9 / span, goal == "-" ? "" : " (goal: at most " goal " %)"
                printf "  X server CPU  %5.1f %% (goal: at most 5 %%)\n", 100 * x / 1e9 / span
                if (compositor != "")
                    printf "  compositor    %5.1f %% (goal: at most 10 %%)\n", 100 * comp / 1e9 / span
            }
            if (n > 1) {
                printf "  tick intervals: longest %.1f ms (goal: at most 25 ms); <22 ms %d, 22-25 %d, 25-30 %d, 30-50 %d, over 50 %d\n", worst, bucket[0], bucket[1], bucket[2], bucket[3], bucket[4]
            }
        }' "$ticks"
}

start_zub
wait_ticks_stop

# --- The notes falling: the bottom one, carrying all, dropped from the top.
read -r x y _ _ < <(geometry 3)
# Pointer offsets are in points: pixels at QT_SCALE_FACTOR, so that a run at
# another scale lifts the notes as high.
pt() { awk -v v="$1" -v s="${QT_SCALE_FACTOR:-1}" 'BEGIN { printf "%d", v * s }'; }
xdotool mousemove $((x + $(pt 30))) $((y + $(pt 20))) mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x + $(pt 30))) $((y + $(pt $((20 - step * 110)))))
    sleep 0.05
done
sleep 0.3
before=$(snapshot)
t0=$EPOCHREALTIME
xdotool mouseup 1
wait_ticks_stop
report "$notes notes falling" "$t0" "$before" "$(snapshot)" 3

# --- One flung away: the bottom note flies off, the ones above drop 40.
read -r x y _ _ < <(geometry 3)
xdotool mousemove $((x + $(pt 20))) $((y + $(pt 20)))
sleep 0.3
before=$(snapshot)
t0=$EPOCHREALTIME
xdotool keydown shift click 1 sleep 0.5 keyup shift
wait_ticks_stop
report "one flung away" "$t0" "$before" "$(snapshot)" -
[ -z "$(geometry 3)" ] || echo "warning: the flung note is still there" >&2

# --- A stack of five (four bodies and the head) dragged about for five
# seconds, the pointer moving every 20 ms; released where it was picked up.
if [ "$notes" -ge 5 ]; then
    read -r x y _ _ < <(geometry $((notes + 2 - 3)))
    px=$((x + 30)) py=$((y + 20))
    moves=()
    for i in $(seq 250); do
        moves+=(mousemove $((px + (i % 50) * 4 - 100)) $((py - 100 + (i % 25) * 4)) sleep 0.02)
    done
    xdotool mousemove "$px" "$py" mousedown 1
    sleep 0.2
    before=$(snapshot)
    t0=$EPOCHREALTIME
    xdotool "${moves[@]}"
    report "five dragged, 5 s" "$t0" "$before" "$(snapshot)" 1 "$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {print b - a}')"
    xdotool mousemove "$px" "$py" mouseup 1
    wait_ticks_stop
fi

# --- Resting afterwards.
before=$(snapshot)
count=$(tick_count)
sleep 5
read -r z0 _ _ <<<"$before"
read -r z1 _ _ <<<"$(snapshot)"
printf 'resting, 5 s: %d ticks, %.0f ms zub CPU (goal: none)\n' $(($(tick_count) - count)) "$(awk -v ns=$((z1 - z0)) 'BEGIN {print ns / 1e6}')"
