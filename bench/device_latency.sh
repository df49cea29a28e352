#!/usr/bin/env bash
# The latency that the Linux device adds beyond one pass of the buffer, at
# the default settings, through a private PulseAudio null sink: measured
# against a recording by device_latency_probe, beside the latency that the
# sound server itself reports for the library's stream.
#
#   bench/device_latency.sh [BUILD]    BUILD: the build folder holding
#                                      bench/device_latency_probe (default
#                                      build-bench/)
set -euo pipefail
if [ "${1:-}" = "-h" ] || [ "${1:-}" = "--help" ]; then
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
fi
[ $# -le 1 ] || { echo "usage: $0 [BUILD]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
probe="$build/bench/device_latency_probe"
[ -x "$probe" ] || { echo "device_latency: build the target device_latency_probe first ($probe)" >&2; exit 1; }
kit="$root/tests/audio_kit/pulse-session.sh"
session=$(mktemp -d)
trap 'bash "$kit" stop "$session" >/dev/null 2>&1; rm -rf "$session"' EXIT
bash "$kit" start "$session" >/dev/null
# shellcheck disable=SC1091
source "$session/env"

"$probe" 12 &
probe_pid=$!
sleep 2
echo "the server's report for the library's stream:"
# Each stream's block: its latency lines, printed for the ALSA plug-in's.
pactl list sink-inputs | awk '
    function flush() { if (ours) printf "%s", lines; lines = ""; ours = 0 }
    /^Sink Input/ { flush() }
    /Latency/ { sub(/^[ \t]+/, ""); lines = lines "  " $0 "\n" }
    /application.name = "ALSA plug-in/ { ours = 1 }
    END { flush() }' || true
wait "$probe_pid"
