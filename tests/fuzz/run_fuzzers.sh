#!/bin/sh
# Builds every fuzz target (tests/fuzz/fuzz_*.cpp) with clang and libFuzzer
# under AddressSanitizer and UndefinedBehaviorSanitizer in its own build
# directory, then runs each one for a bounded time on a scratch copy of its
# seed corpus. Crashing inputs are kept in build-fuzz/artifacts/<target>/.
#
#   tests/fuzz/run_fuzzers.sh [seconds per target, default 60] [target ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
secs=${1:-60}
[ $# -gt 0 ] && shift
build="$root/build-fuzz"

if [ $# -gt 0 ]; then
    targets="$*"
else
    targets=$(cd "$here" && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DORV_FUZZ=ON -DORV_SANITIZE=ON -DORV_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j4 --target $targets

failed=0
passed=0
for t in $targets; do
    name=${t#fuzz_}
    work="$build/corpus/$name"
    art="$build/artifacts/$t"
    mkdir -p "$work" "$art"
    seeds="$here/corpus/$name"
    [ -d "$seeds" ] || seeds=""
    echo "== $t: ${secs}s"
    # shellcheck disable=SC2086
    if "$build/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -artifact_prefix="$art/" -print_final_stats=1 "$work" $seeds >"$build/$t.log" 2>&1; then
        passed=$((passed + 1))
        grep -E "^stat::number_of_executed_units|^Done" "$build/$t.log" || true
    else
        failed=$((failed + 1))
        echo "!! $t failed; see $build/$t.log and $art"
        tail -n 30 "$build/$t.log"
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
