# The run every tests/extra/fuzz-*.sh makes, sourced after the script has set
#
#   name      its name, for the messages
#   target    the libFuzzer target of tests/fuzz/CMakeLists.txt
#   seconds   how long to run (the scripts take FUZZ_SECONDS)
#   max_len   the longest input to try
#
# and defined `seed FOLDER`, which puts the first inputs into FOLDER. Builds the
# clang build of build-fuzz/, runs the target on a fresh corpus, and fails on
# any crash, hang or sanitizer report; the inputs of a failure are kept.
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZUB_BUILD_FUZZ=ON -DZUB_BUILD_DESKTOP=OFF -DZUB_BUILD_TESTS=OFF -DZUB_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "$target" -j "$(nproc)"

corpus=$(mktemp -d)
artifacts=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
seed "$corpus"

# Fresh corpus every run: the finds stay in the temporary folder.
if "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len="$max_len" -artifact_prefix="$artifacts/" -print_final_stats=0 "$corpus" 2>"$artifacts/log.txt"; then
    echo "$name: no failure in ${seconds} s"
    rm -rf "$artifacts"
else
    tail -40 "$artifacts/log.txt"
    echo "$name: failure; inputs kept in $artifacts"
    exit 1
fi
