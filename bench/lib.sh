# Helpers for the desktop benchmark scripts, sourced after tests/e2e/lib.sh
# where a script drives the program (that file gives $work, $pid, geometry).
#
# Every figure that has a goal goes through `figures`: the script prints it
# with its goal beside it, and when ZUB_BENCH_FIGURES names a file it also
# goes there as one row "what<TAB>goal<TAB>measured<TAB>met", from which
# bench/goals.sh prints one table.

# Nanoseconds of CPU used by all threads of a process so far (0 without one).
# Summed in floating point: awk's %d stops at 2^31 ns, 2.1 s.
cpu_ns() {
    [ -n "$1" ] || { echo 0; return; }
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'
}

# The screen at the desktop scale QT_SCALE_FACTOR: 1280 x 1024 points, in
# pixels, unless ZUB_BENCH_SCREEN names one.
bench_screen() {
    [ -n "${ZUB_BENCH_SCREEN:-}" ] && { echo "$ZUB_BENCH_SCREEN"; return; }
    awk -v s="${QT_SCALE_FACTOR:-1}" 'BEGIN { printf "%dx%d\n", 1280 * s, 1024 * s }'
}

# Points as pixels at QT_SCALE_FACTOR, for pointer offsets that reach the
# same place on a note at every scale.
pt() { awk -v v="$1" -v s="${QT_SCALE_FACTOR:-1}" 'BEGIN { printf "%d", v * s }'; }

# The log of the program's timer passes (ZUB_DEBUG=tick writes one line per
# pass, the shortest interval of the timers it fired and its time last): set
# ticks=FILE before using these. The gravity tick's timer runs every 20 ms.
tick_every=0.020
tick_count() { wc -l <"$ticks"; }

# Waits until more than BASE ticks have come (default 0) and then none for a
# second, up to TENTHS tenths of a second; status 1 if that never happens.
wait_ticks_rest() {
    local tenths=$1 base=${2:-0} last now same=0
    last=$(tick_count)
    for _ in $(seq "$tenths"); do
        sleep 0.1
        now=$(tick_count)
        if [ "$now" = "$last" ] && [ "$now" -gt "$base" ]; then
            same=$((same + 1))
            [ "$same" -ge 10 ] && return 0
        else
            same=0
        fi
        last=$now
    done
    return 1
}

# Awk functions for the figures' rows: met(value, most) answers "yes" when
# value is at most `most`; row() prints one row.
figure_awk='
function met(value, most) { return value <= most ? "yes" : "no" }
function row(what, goal, measured, ok) { printf "%s\t%s\t%s\t%s\n", what, goal, measured, ok }
'

# Reads rows "what<TAB>goal<TAB>measured<TAB>met" on its input; prints each
# as "what: measured (goal: goal)" and appends it to $ZUB_BENCH_FIGURES.
figures() {
    local what goal measured met
    while IFS=$'\t' read -r what goal measured met; do
        if [ -n "$goal" ] && [ "$goal" != - ]; then
            printf '  %s: %s (goal: %s)\n' "$what" "$measured" "$goal"
        else
            printf '  %s: %s\n' "$what" "$measured"
        fi
        [ -z "${ZUB_BENCH_FIGURES:-}" ] || printf '%s\t%s\t%s\t%s\n' "$what" "$goal" "$measured" "$met" >>"$ZUB_BENCH_FIGURES"
    done
}

# Intervals between the gravity ticks at or after T0 in the tick log, in ms,
# one a line: passes of other timers only (the save half a second after a
# fling) are left out, wherever they come. With FROM_T0 set the first
# interval runs from T0 itself to the first tick.
tick_intervals() {
    awk -v t0="$1" -v from_t0="${2:-}" -v every="$tick_every" '
        $NF >= t0 && $(NF - 1) == every {t[++n] = $NF}
        END {
            if (from_t0 != "" && n) printf "%.3f\n", 1000 * (t[1] - t0)
            for (i = 2; i <= n; i++) printf "%.3f\n", 1000 * (t[i] - t[i - 1])
        }' "$ticks"
}

# The histogram of tick intervals (ms, one a line on the input): the counts
# under 20.5, 20.5-22, 22-25 (25 itself meets a goal of at most 25), 25-30
# and over 30 ms, as "a / b / c / d / e".
# A tick waits 20 ms after the previous tick's work, so the first bucket is
# a tick whose work took under half a millisecond.
interval_histogram() {
    awk '{ b[$1 < 20.5 ? 0 : $1 < 22 ? 1 : $1 <= 25 ? 2 : $1 <= 30 ? 3 : 4]++ }
        END { printf "%d / %d / %d / %d / %d\n", b[0], b[1], b[2], b[3], b[4] }'
}
