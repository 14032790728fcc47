#!/usr/bin/env bash
# A short libFuzzer run of the command socket's request parser (10 s by
# default, FUZZ_SECONDS to change), in the clang build of build-fuzz/. Seeds
# the corpus with one request of every kind; fails on any crash, hang,
# sanitizer report or broken read-back.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-10}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZUB_BUILD_FUZZ=ON -DZUB_BUILD_DESKTOP=OFF -DZUB_BUILD_TESTS=OFF -DZUB_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target zub_fuzz_commands -j "$(nproc)"

corpus=$(mktemp -d)
artifacts=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
printf 'activate\n' >"$corpus/activate"
printf 'quit\n' >"$corpus/quit"
printf 'new-note\n' >"$corpus/editor"
printf 'new-note 12\nGr\xc3\xbc\xc3\x9fe\nzwei' >"$corpus/text"

if "$build/tests/fuzz/zub_fuzz_commands" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=70000 -artifact_prefix="$artifacts/" -print_final_stats=0 "$corpus" 2> "$artifacts/log.txt"; then
    echo "fuzz-commands: no failure in ${seconds} s"
    rm -rf "$artifacts"
else
    tail -40 "$artifacts/log.txt"
    echo "fuzz-commands: failure; inputs kept in $artifacts"
    exit 1
fi
