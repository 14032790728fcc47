#!/usr/bin/env bash
# The real program under Xvfb with openbox, launched with many saved notes:
# for each count, the CPU (all threads) and wall time from the start of the
# process until everything rests, the X server's CPU over the same time
# (until a second after the last tick), and the memory it holds then (VmRSS and
# PSS); the memory per note is taken against a launch with no notes. Then,
# on a screen tall enough for one stack of 1000 notes, the bottom note of
# that stack is flung away with a Shift-click (all the others fall 40 into
# its place) and the longest pause of the main thread is reported: the
# longest time from the click to the first pass of the run loop that fires a
# timer, or between two such passes, less the 20 ms a tick waits anyway. Each
# figure is printed with its goal beside it.
#
#   bench/launch-many.sh [BUILD_DIR]      (default: build)
#
# ZUB_BENCH_COUNTS sets the counts (default "0 10 100 1000 3000"); the fling
# runs when 1000 is among them. The screen is 1280 x 1024 points at
# QT_SCALE_FACTOR (ZUB_BENCH_SCREEN: another, in pixels). With
# ZUB_BENCH_FIGURES naming a file, the figures go there too (bench/lib.sh).
#
# The tall screen: the launch shares the notes into stacks as tall as the
# screen, and X coordinates end at 32767, so a 40 000-point stack needs a
# monitor (RandR) that reaches above the root window: its bottom is the
# root's, the note flung is on the root, the top of the stack above it. At
# scale 2 such a monitor holds about half as many notes; the stack is then
# as tall as it allows, and the figure says how many it holds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
counts=${ZUB_BENCH_COUNTS:-0 10 100 1000 3000}
# One line of text makes a note this tall; the head is taller.
noteHeight=40
headHeight=150
flingNotes=1000
rootHeight=32767
if [ "${1:-}" != "--inside" ]; then
    build=$(cd "${1:-$here/../build}" && pwd)
    export ZUB_BENCH_COUNTS
    "$here/../tests/e2e/xvfb-session.sh" --wm --size "$(bench_screen)" -- "$0" --inside launch "$build/zub"
    case " $counts " in *" $flingNotes "*) ;; *) exit 0 ;; esac
    width=$(bench_screen | cut -dx -f1)
    exec "$here/../tests/e2e/xvfb-session.sh" --wm --size "${width}x$rootHeight" -- "$0" --inside fling "$build/zub"
fi
mode=$2
zub=$3
source "$here/../tests/e2e/lib.sh"
ticks=$work/ticks.txt
: >"$ticks"
export ZUB_DEBUG=tick ZUB_LOG_FILE=$ticks
tickWait=0.020

kib() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$pid/$1"; }

# Starts the program on the saved notes and waits until it rests (up to
# TENTHS tenths of a second). $server0 is the X server's CPU (ns) at the start.
launch() {
    : >"$ticks"
    server0=$(cpu_ns "${ZUB_XVFB_PID:-}")
    t0=$EPOCHREALTIME
    "$zub" >>"$work/zub.log" 2>&1 &
    pid=$!
    wait_ticks_rest "$1" || fail "the notes never came to rest"
}

stop_zub() {
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

if [ "$mode" = launch ]; then
    declare -A rss
    for n in $counts; do
        write_saved_notes "$n"
        launch 1200
        cpu=$(cpu_ns "$pid")
        server=$(awk -v a="$server0" -v b="$(cpu_ns "${ZUB_XVFB_PID:-}")" 'BEGIN { printf "%.0f", b - a }')
        last=$(tail -n 1 "$ticks" | awk '{print $NF}')
        rss[$n]=$(kib status VmRSS)
        pss=$(kib smaps_rollup Pss)
        stop_zub
        awk -v n="$n" -v ns="$cpu" -v server="$server" -v t0="$t0" -v t1="$last" -v rss="${rss[$n]}" -v pss="$pss" "$figure_awk"'BEGIN {
            goal = n == 1000 ? 1 : n == 3000 ? 3 : 0
            what = "launch with " n " notes"
            row(what ": CPU to rest", goal ? "under " goal " s" : "-", sprintf("%.2f s", ns / 1e9),
                goal ? (ns / 1e9 < goal ? "yes" : "no") : "-")
            row(what ": X server CPU to rest", "-", sprintf("%.2f s", server / 1e9), "-")
            row(what ": wall time to rest", "-", sprintf("%.2f s", t1 - t0), "-")
            row(what ": VmRSS / PSS", "-", sprintf("%.1f / %.1f MB", rss / 1024, pss / 1024), "-")
        }' | figures
    done
    if [ -n "${rss[0]:-}" ]; then
        for n in $counts; do
            [ "$n" -ge 100 ] || continue
            awk -v n="$n" -v a="${rss[0]}" -v b="${rss[$n]}" "$figure_awk"'BEGIN {
                row("memory per note at " n " notes (VmRSS less with none)", "at most 64 KiB",
                    sprintf("%.0f KiB", (b - a) / n), met((b - a) / n, 64))
            }' | figures
        done
    fi
    exit 0
fi

# --- The fling of the bottom of the tallest stack the tall monitor holds.
scale=${QT_SCALE_FACTOR:-1}
width=$(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1]}')
# In pixels, never further above the root than at scale 1, where it works.
monitor=$(awk -v s="$scale" -v n="$flingNotes" -v nh="$noteHeight" -v hh="$headHeight" -v most=40200 'BEGIN {
    h = (hh + n * nh + 50) * s; printf "%d\n", h < most ? h : most }')
notes=$(awk -v s="$scale" -v n="$flingNotes" -v nh="$noteHeight" -v hh="$headHeight" -v h="$monitor" 'BEGIN {
    fit = int((h / s - hh - 50) / nh); print fit < n ? fit : n }')
xrandr --setmonitor TALL "$width/338x$monitor/270+0+$((rootHeight - monitor))" screen >/dev/null
write_saved_notes "$notes"
launch 3000
top=$((notes + 2))
# One stack: the first note at the bottom of the screen, every other note
# right above the one before, the head on top.
one_stack() {
    read -r x y w h < <(geometry 3)
    read -r tx ty _ _ < <(geometry "$top")
    read -r _ hy _ hh < <(geometry Head)
    [ "$((y + h))" = "$rootHeight" ] && [ "$tx" = "$x" ] && [ "$((y - ty))" = "$(((notes - 1) * h))" ] &&
        [ "$((hy + hh))" = "$ty" ]
}
# The server may show the last places a moment after the last tick: it is
# asked again for up to five seconds.
wait_until 50 one_stack || fail "the $notes notes are not one stack (bottom $x $y, top $tx $ty, head at $hy)"
xdotool mousemove $((x + $(pt 20))) $((y + $(pt 20)))
sleep 0.3
base=$(tick_count)
t1=$EPOCHREALTIME
xdotool keydown shift click 1 sleep 0.5 keyup shift
wait_ticks_rest 600 "$base" || fail "the Shift-click started no fall"
gone() { [ -z "$(geometry 3)" ]; }
wait_until 50 gone || fail "the bottom note was not flung away"
fell() {
    read -r _ y4 _ _ < <(geometry 4)
    read -r _ ty2 _ _ < <(geometry "$top")
    [ "$y4" = "$y" ] && [ "$ty2" = "$((ty + h))" ]
}
wait_until 50 fell || fail "the stack did not fall into the flung note's place"
pause=$(tick_intervals "$t1" from_t0 | awk -v wait="$tickWait" '$1 > worst {worst = $1} END {printf "%.0f", worst - 1000 * wait}')
awk -v n="$notes" -v most="$flingNotes" -v pause="$pause" "$figure_awk"'BEGIN {
    row("fling of the bottom of a " most "-note stack: longest pause", "at most 50 ms",
        pause " ms" (n < most ? " (a stack of " n ")" : ""), met(pause, 50))
}' | figures
