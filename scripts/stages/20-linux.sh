#!/usr/bin/env bash
# The Linux build: libzflit.so on ALSA, the zflit command, installation, and
# the tests that play for real through a private PulseAudio null sink (each
# device test starts and stops its own session); then the device and command
# tests again under ThreadSanitizer and under AddressSanitizer with
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=${ZFLIT_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${ZFLIT_JOBS:-$(nproc)}
tests='^(linux_|audio_kit_)'
sanitized_targets=(zflit zflit_sim zflit_cli pitch_track alsa_device_tests render_reference no_device_check fast_poll_check)

cmake -S "$root" -B "$root/build-linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build-linux" -j "$jobs"
# Recordings through a real sound server depend on how the machine schedules
# it: a test that fails runs again, up to three times in all (a real fault
# fails every time).
ctest --test-dir "$root/build-linux" --output-on-failure --repeat until-pass:3 -j 4 -R "$tests"

cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZFLIT_SANITIZE=thread
cmake --build "$root/build-tsan" -j "$jobs" --target "${sanitized_targets[@]}"
ctest --test-dir "$root/build-tsan" --output-on-failure --repeat until-pass:3 -j 4 -R '^linux_'

cmake -S "$root" -B "$root/build-linux-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZFLIT_SANITIZE=address,undefined
cmake --build "$root/build-linux-asan" -j "$jobs" --target "${sanitized_targets[@]}"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-linux-asan" --output-on-failure --repeat until-pass:3 -j 4 -R '^linux_'
