#!/usr/bin/env bash
# The real program under Xvfb with openbox, launched with many saved notes:
# for each count, the CPU (all threads) and wall time from the start of the
# process until everything rests, and the memory it holds then (VmRSS and
# PSS); the memory per note is taken against a launch with no notes. After
# the launch with 1000 notes the bottom note is flung away with a Shift-click
# (all the others fall 40 into its place) and the longest pause of the main
# thread is reported: the longest time from the click to the first pass of
# the run loop that fires a timer, or between two such passes, less the 20 ms
# a tick waits anyway. Each figure is printed with its goal beside it.
#
#   bench/launch-many.sh [BUILD_DIR]      (default: build)
#
# ZUB_BENCH_COUNTS sets the counts (default "0 10 100 1000 3000"); the fling
# runs at 1000 when 1000 is among them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != "--inside" ]; then
    build=$(cd "${1:-$here/../build}" && pwd)
    export ZUB_BENCH_COUNTS
    exec "$here/../tests/e2e/xvfb-session.sh" --wm -- "$0" --inside "$build/zub"
fi
zub=$2
counts=${ZUB_BENCH_COUNTS:-0 10 100 1000 3000}
source "$here/../tests/e2e/lib.sh"
ticks=$work/ticks.txt
export ZUB_DEBUG=tick ZUB_LOG_FILE=$ticks
tickWait=0.020

cpu_ns() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
tick_count() { wc -l <"$ticks"; }
kib() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$pid/$1"; }

# Waits until more than BASE ticks have come (default 0) and then none for
# a second (up to TENTHS tenths of a second).
wait_rest() {
    local last now same=0 base=${2:-0}
    last=$(tick_count)
    for _ in $(seq "$1"); do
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
    echo "$e2e_name: the notes never came to rest" >&2
    return 1
}

# Longest pause in ms: from time T0 to the first pass, and between passes
# after it. Passes more than 200 ms after the one before them at the end are
# other timers' (the save half a second after a fling), not the fall's.
longest_pause() {
    awk -v t0="$1" -v wait="$tickWait" '
        $NF >= t0 {t[++n] = $NF}
        END {
            while (n > 1 && t[n] - t[n - 1] > 0.2) n--
            prev = t0
            for (i = 1; i <= n; i++) {gap = t[i] - prev; if (gap > worst) worst = gap; prev = t[i]}
            printf "%.0f\n", 1000 * (worst - wait)
        }' "$ticks"
}

declare -A rss
printf '%-6s %10s %10s %10s %10s\n' notes "CPU s" "wall s" "VmRSS MB" "PSS MB"
for n in $counts; do
    write_saved_notes "$n"
    : >"$ticks"
    t0=$EPOCHREALTIME
    "$zub" >>"$work/zub.log" 2>&1 &
    pid=$!
    wait_rest 1200 || exit 1
    cpu=$(cpu_ns)
    last=$(tail -n 1 "$ticks" | awk '{print $NF}')
    rss[$n]=$(kib status VmRSS)
    pss=$(kib smaps_rollup Pss)
    awk -v n="$n" -v ns="$cpu" -v t0="$t0" -v t1="$last" -v rss="${rss[$n]}" -v pss="$pss" 'BEGIN {
        printf "%-6d %10.2f %10.2f %10.1f %10.1f", n, ns / 1e9, t1 - t0, rss / 1024, pss / 1024
        if (n == 1000) printf "   (goal: CPU under 1 s)"
        if (n == 3000) printf "   (goal: CPU under 3 s)"
        printf "\n"
    }'
    if [ "$n" = 1000 ]; then
        read -r x y _ _ < <(geometry 3)
        xdotool mousemove $((x + 20)) $((y + 20))
        sleep 0.3
        base=$(tick_count)
        t1=$EPOCHREALTIME
        xdotool keydown shift click 1 sleep 0.5 keyup shift
        # Now and then the click reaches no note; say so rather than wait.
        if wait_rest 600 "$base" 2>/dev/null; then
            fling=$(longest_pause "$t1")
        else
            fling="none: the click started no fall;"
        fi
    fi
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
done
if [ -n "${rss[0]:-}" ]; then
    for n in $counts; do
        [ "$n" -ge 100 ] || continue
        awk -v n="$n" -v a="${rss[0]}" -v b="${rss[$n]}" 'BEGIN {
            printf "memory per note at %d notes: %.0f KiB (goal: at most 64 KiB)\n", n, (b - a) / n
        }'
    done
fi
[ -z "${fling:-}" ] || echo "longest pause flinging the bottom of 1000 notes: $fling ms (goal: at most 50 ms)"
