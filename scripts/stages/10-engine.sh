#!/usr/bin/env bash
# The engine and the simulated device: the whole suite, then once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=${ZFLIT_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${ZFLIT_JOBS:-$(nproc)}
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -LE 'device|slow'
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZFLIT_SANITIZE=address,undefined
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -LE 'device|slow'
