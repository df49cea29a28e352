#!/usr/bin/env bash
# The private PulseAudio session end to end: a client plays through ALSA's
# "default" into the null sink, the monitor recording has the tone, and stop
# leaves no server behind.
set -euo pipefail
kit=$(cd "$(dirname "$0")" && pwd)
pitch_track=$1
work=$(mktemp -d)
session="$work/session"
cleanup() { bash "$kit/pulse-session.sh" stop "$session" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

bash "$kit/pulse-session.sh" start "$session"
server_pid=$(cat "$session/pulse.pid")
sox -n -r 22050 -c 1 -b 8 -e unsigned "$work/tone.wav" synth 0.5 square 440 vol 0.15 \
    : synth 0.5 square 220 vol 0.15
bash "$kit/pulse-session.sh" record "$session" "$work/rec.wav"
(source "$session/env" && aplay -q -D default "$work/tone.wav")
sleep 0.3
bash "$kit/pulse-session.sh" stop-record "$session"
"$pitch_track" sequence "$work/rec.wav" --freqs 440,220 --min-ms 300
"$pitch_track" silent "$work/rec.wav" --last 0.2

bash "$kit/pulse-session.sh" stop "$session"
state=$(ps -o stat= -p "$server_pid" || true)
if [[ -n "$state" && "$state" != Z* ]]; then echo "FAILED: the server outlived stop"; exit 1; fi
[ ! -e "$session/env" ] || { echo "FAILED: env left behind"; exit 1; }
echo "pulse session: started, recorded, stopped"
