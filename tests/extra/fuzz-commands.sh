#!/usr/bin/env bash
# A short libFuzzer run of the command socket's request parser (10 s by
# default, FUZZ_SECONDS to change), in the clang build of build-fuzz/. Seeds
# the corpus with one request of every kind; fails on any crash, hang,
# sanitizer report or broken read-back.
set -euo pipefail
name=fuzz-commands
target=zub_fuzz_commands
seconds=${FUZZ_SECONDS:-10}
max_len=70000
seed() {
    printf 'activate\n' >"$1/activate"
    printf 'quit\n' >"$1/quit"
    printf 'new-note\n' >"$1/editor"
    printf 'new-note 12\nGr\xc3\xbc\xc3\x9fe\nzwei' >"$1/text"
}
source "$(dirname "$0")/../fuzz/run-fuzzer.sh"
