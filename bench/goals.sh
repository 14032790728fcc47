#!/usr/bin/env bash
# Every desktop benchmark once, then one table of their figures: what, the
# goal, the figure measured and whether it meets the goal. Runs
# notes-fall-fling.sh with picom and with openbox alone, move-30-windows.sh,
# launch-many.sh and idle-cpu.sh, one after another, at the desktop scale
# given (QT_SCALE_FACTOR, on a screen of 1280 x 1024 points); each script's
# own output goes to a log named at the end.
#
#   bench/goals.sh [BUILD_DIR] [--scale S]      (default: build, scale 1)
#
# One run is one figure per goal: on a shared machine compare medians of
# several runs, interleaved with the build compared against.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
scale=1
while [ $# -gt 0 ]; do
    case "$1" in
        --scale) scale=$2; shift ;;
        *) build=$1 ;;
    esac
    shift
done
build=$(cd "$build" && pwd)
[ -x "$build/zub" ] && [ -x "$build/bench/zub_move_30_windows" ] ||
    { echo "goals.sh: build zub and zub_move_30_windows in $build first" >&2; exit 1; }
export QT_SCALE_FACTOR=$scale
logs=$(mktemp -d /tmp/zub-goals.XXXXXX)
export ZUB_BENCH_FIGURES=$logs/figures.tsv
: >"$ZUB_BENCH_FIGURES"

run() {
    local name=$1
    shift
    echo "goals.sh: $name ..." >&2
    "$@" >"$logs/$name.log" 2>&1 || echo "goals.sh: $name failed (see $logs/$name.log)" >&2
}
run fall-picom "$here/notes-fall-fling.sh" "$build"
ZUB_BENCH_COMPOSITOR=0 run fall-openbox "$here/notes-fall-fling.sh" "$build"
run move-30-windows "$here/move-30-windows.sh" "$build" 10
run launch-many "$here/launch-many.sh" "$build"
run idle "$here/idle-cpu.sh" "$build" 10

echo "Scale $scale ($(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$here/.." describe --always --dirty 2>/dev/null || echo '?'))"
echo
awk -F'\t' '
    BEGIN { print "| What | Goal | Measured | Met? |"; print "|---|---|---|---|" }
    { printf "| %s | %s | %s | %s |\n", $1, $2 == "-" ? "" : $2, $3, $4 == "-" ? "" : $4 }
    END { if (!NR) print "| (no figures: see the logs) | | | |" }' "$ZUB_BENCH_FIGURES"
echo
echo "logs: $logs"
