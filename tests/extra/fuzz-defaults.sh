#!/usr/bin/env bash
# A short libFuzzer run of the defaults file's reader (10 s by default,
# FUZZ_SECONDS to change), in the clang build of build-fuzz/. Seeds the corpus
# with a saved state, escapes, odd numbers and deep nesting; fails on any
# crash, hang, sanitizer report or answer that breaks the reader's promises.
set -euo pipefail
name=fuzz-defaults
target=zub_fuzz_defaults
seconds=${FUZZ_SECONDS:-10}
max_len=8192
seed() {
    printf '{\n  "SavedDocuments": [\n    {\n      "color": {\n        "data": "enViY29sb3IxAAAAPwAAAD8AAAA/AACAPw=="\n      },\n      "content": "Buy milk"\n    }\n  ],\n  "useSound": true,\n  "LastColorIndex": 3\n}\n' >"$1/saved"
    printf '{"a": "\\ud800\\udc00 \\ud800 \\udfff \\u00e9\\n\\"", "b": "\xff\xc3\x28"}' >"$1/escapes"
    printf '{"n": [1e400, -1e-400, 123456789012345678901234567890, -0.5e+3, 0]}' >"$1/numbers"
    { printf '{"deep": '; head -c 300 /dev/zero | tr '\0' '['; head -c 300 /dev/zero | tr '\0' ']'; printf '}'; } >"$1/deep"
}
source "$(dirname "$0")/../fuzz/run-fuzzer.sh"
