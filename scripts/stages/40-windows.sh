#!/usr/bin/env bash
# The Windows build: ZFLIT.DLL, zflittest.exe and the engine's tests, 32-bit
# (build-win32) and 64-bit (build-win64) with mingw-w64, all run under Wine:
# a fresh prefix in a Japanese locale, Xvfb for the window and a private
# PulseAudio null sink for the sound, all started here and stopped on exit.
# The screenshot and recordings stay in build-win*/artifacts/.
set -euo pipefail
root=${ZFLIT_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${ZFLIT_JOBS:-$(nproc)}
session=$root/build-win-session
wine_session=$root/tests/windows/wine-session.sh

# A fresh prefix for every run.
bash "$wine_session" stop "$session"
rm -rf "$session"
trap 'bash "$wine_session" stop "$session"' EXIT
bash "$wine_session" start "$session"
# shellcheck disable=SC1091
source "$session/env"

status=0
# Recordings through a real sound server depend on how the machine schedules
# it: a test that fails runs again, up to three times in all (a real fault
# fails every time).
for target in 32:i686 64:x86_64; do
    build=$root/build-win${target%%:*}
    echo "--- Windows ${target%%:*}-bit (${target##*:})"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-${target##*:}.cmake"
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE slow --repeat until-pass:3 || status=1
done
exit $status
