#!/usr/bin/env bash
# zflittest on the Linux desktop: the playback driver against the simulated
# library, then the GTK window on the ALSA library. Each window test starts
# its own Xvfb, window manager and (for sound) PulseAudio session with a null
# sink, and ends them; the screenshots stay in build-gtk/artifacts/.
set -euo pipefail
root=${ZFLIT_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
jobs=${ZFLIT_JOBS:-$(nproc)}
build="$root/build-gtk"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs" --target zflittest_playback_test zflittest_sim_render zflit zflittest pitch_track
# One window at a time: the sound checks time clicks against a recording.
# Recordings through a real sound server depend on how the machine schedules
# it: a test that fails runs again, up to three times in all (a real fault
# fails every time).
ctest --test-dir "$build" --output-on-failure --no-tests=error --repeat until-pass:3 -R '^zflittest\.'
ls -l "$build/artifacts/"*.png
