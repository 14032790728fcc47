#!/usr/bin/env bash
# A short libFuzzer run of the RTF reader (20 s by default, FUZZ_SECONDS to
# change), in the clang build of build-fuzz/. Seeds the corpus with the
# shipped RTF files; fails on any crash, hang or sanitizer report.
set -euo pipefail
name=fuzz-rtf
target=zub_fuzz_rtf
seconds=${FUZZ_SECONDS:-20}
max_len=4096
# Run from the top of the tree.
seed() {
    cp resources/colorTable.rtf "$1/"
    cp resources/about.rtfd/TXT.rtf "$1/about.rtf"
    printf '{\\rtf1{\\fonttbl\\f0 A;}{\\colortbl;\\red1\\green2\\blue3;}\\cf1\\b x\\u8364?\\'"'"'e9{\\*\\x y}\\par}' >"$1/escapes.rtf"
}
source "$(dirname "$0")/../fuzz/run-fuzzer.sh"
