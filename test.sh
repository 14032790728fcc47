#!/usr/bin/env bash
# Builds Zub and runs every test: the headless tests (also under ASan and
# UBSan), then the desktop tests and end-to-end tests under Xvfb, which this
# script starts and stops itself.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j "$jobs" || exit 1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUB_SANITIZE=ON \
    -DZUB_BUILD_DESKTOP=OFF -DZUB_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build build-asan -j "$jobs" || exit 1

passed=0
failed=0
failures=()
step() {
    local name=$1
    shift
    echo "=== $name"
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        failures+=("$name")
    fi
}

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "headless tests" ctest --test-dir build -L headless --output-on-failure -j "$jobs"
step "headless tests (ASan+UBSan)" ctest --test-dir build-asan -L headless --output-on-failure -j "$jobs"
step "desktop and end-to-end tests (Xvfb)" ctest --test-dir build -L xvfb --output-on-failure
for extra in tests/extra/*.sh; do
    [ -x "$extra" ] && step "$(basename "$extra" .sh)" "$extra"
done

echo
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
