#!/usr/bin/env bash
# Builds Zub in build/ and starts it on the current display.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zub
exec build/zub "$@"
