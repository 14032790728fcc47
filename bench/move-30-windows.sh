#!/usr/bin/env bash
# Runs bench/move-30-windows.cpp on a fresh Xvfb, plain and tilted, without
# and with a window manager and compositor, on a screen of 1280 x 1024
# points at QT_SCALE_FACTOR; in each session also bench/move-30-xcb.cpp,
# the same moves by a bare xcb client: the servers' floor. With ZUB_BENCH_FIGURES naming a file, the X
# server's and the compositor's shares go there as rows too (bench/lib.sh).
#
#   bench/move-30-windows.sh [BUILD_DIR] [SECONDS]      (default: build, 10)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-10}
exe=$build/bench/zub_move_30_windows
floor=$build/bench/zub_move_30_xcb
[ -x "$exe" ] && [ -x "$floor" ] || { echo "build the targets zub_move_30_windows and zub_move_30_xcb first" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for session in "" "--compositor"; do
    echo "=== ${session:-bare Xvfb} bare xcb client"
    # shellcheck disable=SC2086
    "$here/../tests/e2e/xvfb-session.sh" $session --size "$(bench_screen)" -- "$floor" "$seconds" | tee "$out"
    what="30 plain windows moved by a bare xcb client, no compositor"
    [ -z "$session" ] || what=${what/no compositor/picom}
    awk -v what="$what" "$figure_awk"'
        /^X server CPU:/ { x = $7 }
        /^compositor CPU:/ { c = $6 }
        END {
            row(what ": X server CPU", "-", x " %", "-")
            if (c != "")
                row(what ": compositor CPU", "-", c " %", "-")
        }' "$out" | figures >/dev/null
    for mode in "" "--tilted"; do
        echo "=== ${session:-bare Xvfb} ${mode:-straight}"
        # shellcheck disable=SC2086
        "$here/../tests/e2e/xvfb-session.sh" $session --size "$(bench_screen)" -- "$exe" "$seconds" $mode | tee "$out"
        what="30 straight windows moving, no compositor"
        [ -z "$mode" ] || what=${what/straight/tilted}
        [ -z "$session" ] || what=${what/no compositor/picom}
        # The goals are for tilted windows; straight ones are the yardstick.
        awk -v what="$what" -v tilted="$mode" "$figure_awk"'
            /^X server CPU:/ { x = $7 }
            /^compositor CPU:/ { c = $6 }
            END {
                row(what ": X server CPU", tilted ? "at most 5 %" : "-", x " %", tilted ? met(x, 5) : "-")
                if (c != "")
                    row(what ": compositor CPU", tilted ? "at most 10 %" : "-", c " %", tilted ? met(c, 10) : "-")
            }' "$out" | figures >/dev/null
    done
done
