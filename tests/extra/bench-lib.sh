#!/usr/bin/env bash
# The desktop benchmarks' shared arithmetic (bench/lib.sh) on made-up tick
# logs: the intervals' histogram at its bucket edges, the intervals from a
# start time with other timers' passes left out, and the figures' rows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../bench/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {
    if [ "$2" != "$3" ]; then
        echo "bench-lib: $1: got '$2', expected '$3'" >&2
        failed=1
    fi
}

# Interval (ms) and the bucket it counts in: 1 is under 20.5, then 20.5-22,
# 22-25, 25-30 (25 itself still meets a goal of at most 25), over 30.
while read -r interval bucket; do
    want=$(awk -v b="$bucket" 'BEGIN { for (i = 1; i <= 5; i++) printf "%s%d", (i > 1 ? " / " : ""), (i == b); print "" }')
    check "histogram of $interval ms" "$(echo "$interval" | interval_histogram)" "$want"
done <<'CASES'
20.1 1
20.5 2
21.99 2
22 3
25 3
25.01 4
30 4
30.01 5
3600 5
CASES

# A tick log as ZUB_DEBUG=tick writes it (the shortest interval of the
# timers fired, the time last), before and after the start at 100 s: the
# save's pass (0.5) comes in the middle and at the end, and a tick 1.2 s late
# is a pause however long it is.
ticks=$work/ticks.txt
printf 'zub: tick: %s\n' "0.020 99.98" "0.020 100.030" "0.500 100.040" "0.020 100.050" "0.020 100.075" \
    "0.020 101.275" "0.500 101.775" >"$ticks"
check "intervals" "$(tick_intervals 100 | tr '\n' ' ')" "20.000 25.000 1200.000 "
check "intervals from the start" "$(tick_intervals 100 from_t0 | tr '\n' ' ')" "30.000 20.000 25.000 1200.000 "
check "tick count" "$(tick_count)" 7

# Rows print as "what: measured (goal: goal)" and go to the figures file as
# they came; a row without a goal prints without one.
export ZUB_BENCH_FIGURES=$work/figures.tsv
printed=$(awk "$figure_awk"'BEGIN { row("a", "at most 5 %", "6.1 %", met(6.1, 5)); row("b", "-", "7", "-") }' | figures)
check "printed rows" "$printed" "$(printf '  a: 6.1 %% (goal: at most 5 %%)\n  b: 7')"
check "figures file" "$(cat "$ZUB_BENCH_FIGURES")" "$(printf 'a\tat most 5 %%\t6.1 %%\tno\nb\t-\t7\t-')"
check "met at the goal" "$(awk "$figure_awk"'BEGIN { print met(25, 25) met(25.1, 25) }')" "yesno"
exit "$failed"
