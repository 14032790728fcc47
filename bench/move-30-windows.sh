#!/usr/bin/env bash
# Runs bench/move-30-windows.cpp on a fresh Xvfb, plain and tilted, without
# and with a window manager and compositor.
#
#   bench/move-30-windows.sh [BUILD_DIR] [SECONDS]      (default: build, 10)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-10}
exe=$build/bench/zub_move_30_windows
[ -x "$exe" ] || { echo "build the target zub_move_30_windows first" >&2; exit 1; }
for session in "" "--compositor"; do
    for mode in "" "--tilted"; do
        echo "=== ${session:-bare Xvfb} ${mode:-straight}"
        "$here/../tests/e2e/xvfb-session.sh" $session -- "$exe" "$seconds" $mode
    done
done
