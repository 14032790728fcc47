#!/usr/bin/env bash
# A short libFuzzer run of the RTF reader (20 s by default, FUZZ_SECONDS to
# change). Builds its own clang build in build-fuzz/, seeds the corpus with
# the shipped RTF files, and fails on any crash, hang or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-20}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZUB_BUILD_FUZZ=ON -DZUB_BUILD_DESKTOP=OFF -DZUB_BUILD_TESTS=OFF -DZUB_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target zub_fuzz_rtf -j "$(nproc)"

corpus=$(mktemp -d)
artifacts=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp resources/colorTable.rtf "$corpus/"
cp resources/about.rtfd/TXT.rtf "$corpus/about.rtf"
printf '{\\rtf1{\\fonttbl\\f0 A;}{\\colortbl;\\red1\\green2\\blue3;}\\cf1\\b x\\u8364?\\'"'"'e9{\\*\\x y}\\par}' > "$corpus/escapes.rtf"

# Fresh corpus every run: the finds stay in the temporary folder.
if "$build/tests/fuzz/zub_fuzz_rtf" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=4096 -artifact_prefix="$artifacts/" -print_final_stats=0 "$corpus" 2> "$artifacts/log.txt"; then
    echo "fuzz-rtf: no crash in ${seconds} s ($(grep -c . "$artifacts/log.txt") log lines)"
    rm -rf "$artifacts"
else
    tail -40 "$artifacts/log.txt"
    echo "fuzz-rtf: failure; inputs kept in $artifacts"
    exit 1
fi
