#!/usr/bin/env bash
# The quick start: installs what the build needs, builds the zflit command and
# plays the demo tune through the default audio output for a while. Where
# there is no output device it renders the tune to demo.wav instead, and says
# so. ZFLIT_DEMO_SECONDS sets how long (default 13: two rounds of its loop).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-linux"
seconds=${ZFLIT_DEMO_SECONDS:-13}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target zflit_cli
zflit="$build/cli/zflit"

echo "demo: playing the demo tune for $seconds s through the default audio output (Ctrl-C stops it)"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
if "$zflit" demo --seconds "$seconds" 2>"$errors"; then
    echo "demo: done"
    exit 0
fi
if ! grep -q "no output device" "$errors"; then
    cat "$errors" >&2
    exit 1
fi
echo "demo: there is no audio output device here, so the demo tune goes to a file instead"
"$zflit" demo -o "$PWD/demo.wav" --seconds "$seconds"
echo "demo: wrote $PWD/demo.wav ($seconds s of 22050 Hz unsigned 8-bit mono); play it with any player"
