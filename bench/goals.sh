#!/usr/bin/env bash
# Every desktop benchmark once, then one table of their figures: what, the
# goal, the figure measured and whether it meets the goal. Runs
# notes-fall-fling.sh with picom and with openbox alone, move-30-windows.sh,
# launch-many.sh and idle-cpu.sh, one after another, at each desktop scale
# given (QT_SCALE_FACTOR, on a screen of 1280 x 1024 points); the table has
# a column for each. Each script's own output goes to a log named at the end.
#
#   bench/goals.sh [BUILD_DIR] [--scale S]...      (default: build, scale 1)
#
# One run is one figure per goal: on a shared machine compare medians of
# several runs, interleaved with the build compared against.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
scales=()
while [ $# -gt 0 ]; do
    case "$1" in
        --scale) scales+=("$2"); shift ;;
        *) build=$1 ;;
    esac
    shift
done
[ ${#scales[@]} -gt 0 ] || scales=(1)
build=$(cd "$build" && pwd)
[ -x "$build/zub" ] && [ -x "$build/bench/zub_move_30_windows" ] && [ -x "$build/bench/zub_move_30_xcb" ] ||
    { echo "goals.sh: build zub, zub_move_30_windows and zub_move_30_xcb in $build first" >&2; exit 1; }
logs=$(mktemp -d /tmp/zub-goals.XXXXXX)

run() {
    local name=$1
    shift
    echo "goals.sh: scale $QT_SCALE_FACTOR: $name ..." >&2
    "$@" >"$logs/$name-$QT_SCALE_FACTOR.log" 2>&1 || echo "goals.sh: $name failed (see $logs/$name-$QT_SCALE_FACTOR.log)" >&2
}
tables=()
for scale in "${scales[@]}"; do
    export QT_SCALE_FACTOR=$scale
    export ZUB_BENCH_FIGURES=$logs/figures-$scale.tsv
    : >"$ZUB_BENCH_FIGURES"
    tables+=("$ZUB_BENCH_FIGURES")
    run fall-picom "$here/notes-fall-fling.sh" "$build"
    ZUB_BENCH_COMPOSITOR=0 run fall-openbox "$here/notes-fall-fling.sh" "$build"
    run move-30-windows "$here/move-30-windows.sh" "$build" 10
    run launch-many "$here/launch-many.sh" "$build"
    run idle "$here/idle-cpu.sh" "$build" 10
done

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$here/.." describe --always --dirty 2>/dev/null || echo '?')"
echo
# Rows in the order of the first scale's; a figure a run did not give is "?".
awk -F'\t' -v scales="${scales[*]}" '
    FNR == 1 { file++ }
    {
        if (!($1 in goal)) { order[++rows] = $1; goal[$1] = $2 == "-" ? "" : $2 }
        measured[$1, file] = $3; met[$1, file] = $4 == "-" ? "" : $4
    }
    END {
        n = split(scales, scale, " ")
        head = "| What | Goal |"; rule = "|---|---|"
        for (s = 1; s <= n; s++) { head = head " Scale " scale[s] " | Met? |"; rule = rule "---|---|" }
        print head; print rule
        for (r = 1; r <= rows; r++) {
            line = "| " order[r] " | " goal[order[r]] " |"
            for (s = 1; s <= n; s++)
                line = line " " ((order[r], s) in measured ? measured[order[r], s] : "?") " | " met[order[r], s] " |"
            print line
        }
        if (!rows) print "| (no figures: see the logs) | |"
    }' "${tables[@]}"
echo
echo "logs: $logs"
