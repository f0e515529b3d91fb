#!/usr/bin/env bash
# Builds and runs every test: unit, golden-frame, protocol, fuzz-corpus, the
# scenario runner and its scenarios, stress and end-to-end (the real emulator
# under Xvfb), then the unit, fuzz-corpus and scenario tests again with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a one-minute soak of the
# sanitizer build of the emulator.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
# Unit-level tests at full width; the timing-sensitive ones (the real tick
# under load, the emulator under Xvfb) a few at a time so they do not starve.
(cd build && ctest --output-on-failure -j"$jobs" -LE 'e2e|stress')
(cd build && ctest --output-on-failure -j4 -L 'e2e|stress')

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs" -L 'unit|fuzz|sim')
# A minute of random keys on the sanitizer build of the emulator, alone.
(cd build-asan && ctest --output-on-failure -L soak)
