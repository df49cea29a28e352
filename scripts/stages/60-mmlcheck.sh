#!/usr/bin/env bash
# zflit check and zflit roll: their tests, the comparison with the library's
# reader over random texts, and the demo tune's roll in headless Chromium
# (the screenshot is kept in build-check/tests/mmlcheck/artifacts/).
set -euo pipefail
root=${ZFLIT_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${ZFLIT_JOBS:-$(nproc)}
build="$root/build-check"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=(mmlcheck_tests)
# The zflit program, when it is there, carries the two commands.
known=$(cmake --build "$build" --target help)
if grep -q '^zflit_cli:' <<<"$known"; then targets+=(zflit_cli); fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -L mmlcheck
echo "mmlcheck: roll screenshot in $build/tests/mmlcheck/artifacts/demo_roll.png"
