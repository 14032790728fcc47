#!/usr/bin/env bash
# bench/notes-fall-fling.sh at the desktop scales 1, 1.5 and 2 (QT_SCALE_FACTOR),
# one after the other in one run, so that the figures stand side by side:
# at scale s a window has s x s as many pixels to draw, shape and send. The
# screen grows with the scale (1280 x 1024 points at each), so that the notes
# fall as far and as often at every scale.
#
#   bench/notes-fall-scales.sh [BUILD_DIR]      (default: build)
#
# ZUB_BENCH_SCALES sets other scales (default "1 1.5 2").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
for scale in ${ZUB_BENCH_SCALES:-1 1.5 2}; do
    QT_SCALE_FACTOR=$scale "$here/notes-fall-fling.sh" "$build" | sed "s/^/scale $scale: /"
done
