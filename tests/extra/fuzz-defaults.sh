#!/usr/bin/env bash
# A short libFuzzer run of the defaults file's reader (10 s by default,
# FUZZ_SECONDS to change), in the clang build of build-fuzz/. Seeds the corpus
# with a saved state, escapes, odd numbers and deep nesting; fails on any
# crash, hang, sanitizer report or answer that breaks the reader's promises.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-10}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZUB_BUILD_FUZZ=ON -DZUB_BUILD_DESKTOP=OFF -DZUB_BUILD_TESTS=OFF -DZUB_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target zub_fuzz_defaults -j "$(nproc)"

corpus=$(mktemp -d)
artifacts=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
printf '{\n  "SavedDocuments": [\n    {\n      "color": {\n        "data": "enViY29sb3IxAAAAPwAAAD8AAAA/AACAPw=="\n      },\n      "content": "Buy milk"\n    }\n  ],\n  "useSound": true,\n  "LastColorIndex": 3\n}\n' >"$corpus/saved"
printf '{"a": "\\ud800\\udc00 \\ud800 \\udfff \\u00e9\\n\\"", "b": "\xff\xc3\x28"}' >"$corpus/escapes"
printf '{"n": [1e400, -1e-400, 123456789012345678901234567890, -0.5e+3, 0]}' >"$corpus/numbers"
{ printf '{"deep": '; head -c 300 /dev/zero | tr '\0' '['; head -c 300 /dev/zero | tr '\0' ']'; printf '}'; } >"$corpus/deep"

if "$build/tests/fuzz/zub_fuzz_defaults" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=8192 -artifact_prefix="$artifacts/" -print_final_stats=0 "$corpus" 2> "$artifacts/log.txt"; then
    echo "fuzz-defaults: no failure in ${seconds} s"
    rm -rf "$artifacts"
else
    tail -40 "$artifacts/log.txt"
    echo "fuzz-defaults: failure; inputs kept in $artifacts"
    exit 1
fi
