#!/usr/bin/env bash
# The real program at rest: starts it with an empty config folder under Xvfb,
# waits until the head has come to rest, then reports the CPU time it uses
# and how often its threads wake up over 10 seconds (goal: 0 ticks of CPU and
# no wake-ups of ours), on a screen of 1280 x 1024 points at QT_SCALE_FACTOR.
#
#   bench/idle-cpu.sh [BUILD_DIR] [SECONDS]      (default: build, 10)
#   ZUB_IDLE_SESSION="--compositor" bench/idle-cpu.sh ...   (other sessions)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
if [ "${1:-}" != "--inside" ]; then
    build=$(cd "${1:-$here/../build}" && pwd)
    # shellcheck disable=SC2086
    exec "$here/../tests/e2e/xvfb-session.sh" ${ZUB_IDLE_SESSION:---wm} --size "$(bench_screen)" -- "$0" --inside "$build/zub" "${2:-10}"
fi
zub=$2
seconds=$3
source "$here/../tests/e2e/lib.sh"

start_zub
# At rest: the head's geometry unchanged for a second.
wait_rest Head 300 10

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Voluntary context switches: each is a sleep that something ended.
wakeups() {
    local total=0 n
    for task in /proc/"$pid"/task/*; do
        n=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")
        total=$((total + n))
    done
    echo "$total"
}
main_wakeups() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/task/$pid/status"; }

t0=$(ticks); w0=$(wakeups); m0=$(main_wakeups)
sleep "$seconds"
t1=$(ticks); w1=$(wakeups); m1=$(main_wakeups)
hz=$(getconf CLK_TCK)
echo "resting for ${seconds} s: $((t1 - t0)) CPU ticks (1/$hz s each; goal 0)"
echo "wake-ups: $((m1 - m0)) on the main thread, $((w1 - w0)) on all $(ls /proc/"$pid"/task | wc -l) threads (goal 0)"
printf 'at rest, %s s: CPU ticks / wake-ups of all threads\t0 / 0\t%d / %d\t%s\n' "$seconds" $((t1 - t0)) $((w1 - w0)) \
    "$([ $((t1 - t0 + w1 - w0)) = 0 ] && echo yes || echo no)" | figures >/dev/null
