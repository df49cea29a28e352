#!/usr/bin/env bash
# Robustness: the day-long soak on the simulated device, the robustness
# tests that need a sound server (a private PulseAudio session, started and
# stopped by the tests themselves), and the two libFuzzer targets for about
# a minute each, side by side, on an instrumented engine.
set -euo pipefail
root=${ZFLIT_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${ZFLIT_JOBS:-$(nproc)}
fuzz_seconds=${ZFLIT_FUZZ_SECONDS:-60}

robust="$root/build-robust"
cmake -S "$root" -B "$robust" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$robust" -j "$jobs" --target soak_tests render_equivalence_tests stalled_host pitch_track zflit_bench
# Recordings through a real sound server depend on how the machine schedules
# it: a test that fails runs again, up to three times in all (a real fault
# fails every time).
ctest --test-dir "$robust" --output-on-failure --repeat until-pass:3 -j "$jobs" -R '^(Soak|RenderEquivalence|RingStyles|robustness_)' \
    -L 'slow|device'

fuzz="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZFLIT_FUZZ=ON \
    -DZFLIT_SANITIZE=address,undefined,fuzzer-no-link
cmake --build "$fuzz" -j "$jobs" --target fuzz_mml_stream fuzz_exports

# Each target grows a corpus of its own in the build folder, from the seeds
# kept in the repository; a crash, a failed check, a leak or a hang (10 s
# per input) stops it with a nonzero exit and leaves the input beside it.
run_fuzzer() {
    local target=$1 seeds=$2 max_len=$3
    local work="$fuzz/fuzz-$target"
    mkdir -p "$work/corpus"
    (cd "$work" && "$fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$max_len" -len_control=0 -print_final_stats=1 "$work/corpus" "$root/fuzz/corpus/$seeds" >"$work/log.txt" 2>&1)
}
status=0
run_fuzzer fuzz_mml_stream mml 65536 &
mml=$!
run_fuzzer fuzz_exports calls 4096 &
calls=$!
for job in "$mml:fuzz_mml_stream" "$calls:fuzz_exports"; do
    if wait "${job%%:*}"; then
        echo "fuzz ${job#*:}: $(grep -E 'DONE|stat::number_of_executed_units' "$fuzz/fuzz-${job#*:}/log.txt" | tr '\n' ' ')"
    else
        echo "fuzz ${job#*:} FAILED:"
        tail -n 40 "$fuzz/fuzz-${job#*:}/log.txt"
        status=1
    fi
done
exit "$status"
