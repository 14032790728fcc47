#!/usr/bin/env bash
# The cost of yielding to other programs: 30 notes at rest, then two windows
# of another program activated in turn, 50 activations in all, each moving
# the notes behind the newly active window. Reports the CPU time of the
# program and of the X server over the activations (the window manager's own
# work is in the X server's share too), and the restacks per activation.
#
#   bench/yield-cpu.sh [BUILD_DIR] [NOTES]      (default: build, 30)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != "--inside" ]; then
    build=$(cd "${1:-$here/../build}" && pwd)
    exec "$here/../tests/e2e/xvfb-session.sh" --wm -- "$0" --inside "$build/zub" "${2:-30}"
fi
zub=$2
notes=$3
source "$here/../tests/e2e/lib.sh"
source "$here/lib.sh"
others=()
cleanup_more() {
    local p
    for p in "${others[@]}"; do kill "$p" 2>/dev/null; done
}

log=$work/stacking.txt
: >"$log"
write_saved_notes "$notes"
export ZUB_DEBUG=stacking ZUB_LOG_FILE=$log
start_zub
wait_rest Head 300 10

windows=()
for i in 1 2; do
    xmessage -name "other$i" -geometry "300x200+$((i * 350))+100" "another program $i" &
    others+=($!)
    id=
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --classname "^other$i\$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "window $i of the other program did not appear"
    windows+=("$id")
done
sleep 0.5

: >"$log"
z0=$(cpu_ns "$pid"); x0=$(cpu_ns "$ZUB_XVFB_PID"); t0=$(date +%s.%N)
for i in $(seq 50); do
    xdotool windowactivate --sync "${windows[$((i % 2))]}" 2>/dev/null
done
# Until the last activation has reached the program.
for _ in $(seq 50); do
    [ "$(grep -c 'below' "$log")" -ge 50 ] && break
    sleep 0.1
done
z1=$(cpu_ns "$pid"); x1=$(cpu_ns "$ZUB_XVFB_PID"); t1=$(date +%s.%N)
yields=$(grep -c 'below' "$log" || true)
restacks=$(awk '/below/ { s += $3 + $(NF - 2) } END { print s + 0 }' "$log")
awk -v z=$((z1 - z0)) -v x=$((x1 - x0)) -v t0="$t0" -v t1="$t1" -v n="$notes" -v y="$yields" -v r="$restacks" -v shown="$((notes + 1))" 'BEGIN {
    printf "%d notes, 50 activations in %.2f s: %d yields, %.1f restacks each (%d windows shown)\n", n, t1 - t0, y, y ? r / y : 0, shown
    printf "CPU: program %.1f ms (%.2f ms per activation), X server %.1f ms (%.2f ms per activation)\n", z / 1e6, z / 1e6 / 50, x / 1e6, x / 1e6 / 50
}'
