#!/usr/bin/env bash
# Builds Zub and runs every test: the headless tests and the desktop backend's
# tests (also under ASan and UBSan, with leak detection), then the end-to-end
# tests under Xvfb, which this script starts and stops itself.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1
# The other desktops' tests skip without these.
scripts/install-deps.sh --optional || echo "test.sh: the optional packages did not install; their tests will skip"

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j "$jobs" || exit 1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZUB_SANITIZE=ON \
    -DZUB_BUILD_DESKTOP=ON -DZUB_BUILD_BENCH=OFF >/dev/null || exit 1
cmake --build build-asan -j "$jobs" || exit 1

passed=0
failed=0
failures=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Runs one step; ctest steps add their own test counts, other steps count once.
step() {
    local name=$1
    shift
    echo "=== $name"
    "$@" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    local counts
    counts=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$counts" ]; then
        local bad total
        bad=$(echo "$counts" | awk '{print $1}')
        total=$(echo "$counts" | awk '{print $NF}')
        passed=$((passed + total - bad))
        failed=$((failed + bad))
    elif [ "$rc" -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
    [ "$rc" -eq 0 ] || failures+=("$name")
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# What Qt's libraries keep until exit by design; our own leaks still fail.
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
step "headless tests" ctest --test-dir build -L headless --output-on-failure -j "$jobs"
step "headless tests (ASan+UBSan)" ctest --test-dir build-asan -L headless --output-on-failure -j "$jobs"
step "desktop tests (ASan+UBSan, Xvfb)" ctest --test-dir build-asan -R '^desktop\.' --output-on-failure
step "desktop and end-to-end tests (Xvfb)" ctest --test-dir build -L xvfb --output-on-failure
step "typing under Wayland compositors (KWin, mutter)" ctest --test-dir build -L wayland --output-on-failure
for extra in tests/extra/*.sh; do
    [ -x "$extra" ] && step "$(basename "$extra" .sh)" "$extra"
done

echo
for f in "${failures[@]}"; do echo "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ ${#failures[@]} -eq 0 ]
