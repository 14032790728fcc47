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
# ZUB_BENCH_SCREEN the screen's size in pixels (default 1280 x 1024 points at
# QT_SCALE_FACTOR). With ZUB_BENCH_FIGURES naming a file, the figures that
# have goals go there too (see bench/lib.sh).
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
source "$here/lib.sh"
if [ "${1:-}" != "--inside" ]; then
    build=$(cd "${1:-$here/../build}" && pwd)
    export ZUB_BENCH_NOTES
    session=--compositor
    [ "${ZUB_BENCH_COMPOSITOR:-1}" = 0 ] && session=--wm
    exec "$here/../tests/e2e/xvfb-session.sh" "$session" --size "$(bench_screen)" -- \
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
session="openbox alone"
[ -z "$compositor" ] || session=picom

snapshot() { echo "$(cpu_ns "$pid") $(cpu_ns "$server") $(cpu_ns "$compositor")"; }
wait_ticks_stop() { wait_ticks_rest 600 || fail "the notes never came to rest"; }

# Phase name, start time, CPU snapshot at the start and now, the program's
# goal in % of a core ("-" for none), and the time to divide by (default:
# from the start to the last tick). The servers' goals and the tick rate and
# intervals are those of a fall: a phase with a goal and no fixed time. The
# servers' work after the last tick counts, so a phase as short as one
# fling (0.1 s) can show a server above 100 %.
report() {
    local name="$1, $session" t0=$2 goal=$5 span=${6:-} histogram
    read -r z0 x0 c0 <<<"$3"
    read -r z1 x1 c1 <<<"$4"
    tick_intervals "$t0" from_t0 >"$work/intervals.txt"
    histogram=$(tail -n +2 "$work/intervals.txt" | interval_histogram)
    awk -v name="$name" -v zub=$((z1 - z0)) -v x=$((x1 - x0)) -v comp=$((c1 - c0)) -v compositor="$compositor" \
        -v goal="$goal" -v fixed="$span" -v histogram="$histogram" "$figure_awk"'
        { sum += $1 }
        NR > 1 { gaps++; between += $1; if ($1 > worst) worst = $1 }
        END {
            span = fixed != "" ? fixed : sum / 1000
            printf "%s: %d ticks in %.2f s\n", name, NR, span > "/dev/stderr"
            if (span <= 0) exit
            z = 100 * zub / 1e9 / span
            row(name ": zub CPU", goal == "-" ? "-" : "at most " goal " % of a core", sprintf("%.1f %%", z),
                goal == "-" ? "-" : met(z, goal))
            falling = goal != "-" && fixed == ""
            xs = 100 * x / 1e9 / span
            row(name ": X server CPU", falling ? "at most 5 %" : "-", sprintf("%.1f %%", xs), falling ? met(xs, 5) : "-")
            cs = 100 * comp / 1e9 / span
            if (compositor != "")
                row(name ": compositor CPU", falling ? "at most 10 %" : "-", sprintf("%.1f %%", cs), falling ? met(cs, 10) : "-")
            if (!falling || gaps < 1)
                exit
            rate = 1000 * gaps / between
            row(name ": ticks per second", "49.4, within 1", sprintf("%.1f", rate), rate >= 48.4 && rate <= 50.4 ? "yes" : "no")
            row(name ": longest tick interval", "at most 25 ms", sprintf("%.1f ms", worst), met(worst, 25))
            row(name ": tick intervals <20.5 / 20.5-22 / 22-25 / 25-30 / >30 ms", "-", histogram, "-")
        }' "$work/intervals.txt" 2>&1 >"$work/rows.txt"
    figures <"$work/rows.txt"
}

start_zub
wait_ticks_stop

# --- The notes falling: the bottom one, carrying all, dropped from the top.
read -r x y _ _ < <(geometry 3)
# Pointer offsets are in points (pt), so that a run at another scale lifts
# the notes as high.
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
awk -v n=$(($(tick_count) - count)) -v ns=$((z1 - z0)) -v session="$session" "$figure_awk"'BEGIN {
    row("resting 5 s, " session ": ticks and zub CPU", "0 ticks, 0 ms", sprintf("%d ticks, %.0f ms", n, ns / 1e6),
        n == 0 && ns < 5e5 ? "yes" : "no")
}' | figures
