#!/usr/bin/env bash
# One hour of the demo tune rendered to WAV by `zflit render`, timed beside
# sox writing an hour of a 440 Hz square wave in the same format, in the same
# run; prints both times and their ratio.
#
#   bench/render_hour.sh [ZFLIT]     ZFLIT: the zflit program (default: the
#                                    one in build-bench/, else on PATH)
set -euo pipefail
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi
[ $# -le 1 ] || { echo "usage: $0 [ZFLIT]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
zflit=${1:-$root/build-bench/cli/zflit}
[ -x "$zflit" ] || zflit=$(command -v zflit || true)
[ -n "$zflit" ] && [ -x "$zflit" ] || { echo "render_hour: no zflit program (build the target zflit_cli, or pass its path)" >&2; exit 1; }
command -v sox >/dev/null || { echo "render_hour: sox is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The demo tune, as the test program builds it: its head and eight phrases.
python3 - "$root/zflittest/demo_tune.h" >"$work/demo.mml" <<'PY'
import re, sys
source = open(sys.argv[1]).read()
head = re.search(r'DemoTuneHead = "([^"]*)"', source).group(1)
phrases = re.findall(r'^\s*"([^"]*)",?\s*$', source, re.M)
sys.stdout.write(head + "".join(phrases))
PY

seconds() { date +%s.%N; }
start=$(seconds)
"$zflit" render "$work/demo.mml" --seconds 3600 -o "$work/zflit.wav" >/dev/null
middle=$(seconds)
sox -n -r 22050 -b 8 -e unsigned "$work/sox.wav" synth 3600 square 440
end=$(seconds)

python3 - "$start" "$middle" "$end" "$work/zflit.wav" "$work/sox.wav" <<'PY'
import os, sys
start, middle, end = map(float, sys.argv[1:4])
zflit, sox = middle - start, end - middle
print(f"zflit render, 1 h of the demo tune: {zflit:7.2f} s  ({os.path.getsize(sys.argv[4]) / 1e6:.1f} MB)")
print(f"sox synth, 1 h of 440 Hz square:    {sox:7.2f} s  ({os.path.getsize(sys.argv[5]) / 1e6:.1f} MB)")
print(f"ratio zflit / sox: {zflit / sox:.2f}")
PY
