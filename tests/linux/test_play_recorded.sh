#!/usr/bin/env bash
# zflit play through ALSA's default into a PulseAudio null sink (run inside
# pulse-session.sh run): the recording of the sink's monitor has the pitches
# of the simulated render of the same tune with the same settings, in order
# and on time; a tune that ends stops by itself; Ctrl-C stops a looping tune
# cleanly, through zFlitClose.
set -uo pipefail
zflit=$1 pitch_track=$2
here=$(cd "$(dirname "$0")" && pwd)
kit="$here/../audio_kit/pulse-session.sh"
tunes="$here/tunes"
session=${PULSE_SESSION_DIR:?run this inside pulse-session.sh run}
work=$(mktemp -d)
trap 'bash "$kit" stop-record "$session" >/dev/null 2>&1; rm -rf "$work"' EXIT
source "$here/lib.sh"

# Streams on the sink other than the session's own silent keeper.
player_streams() { pactl list sink-inputs | grep -c 'application.name = "ALSA plug-in' || true; }

# what | subcommand and its arguments (render takes the same plus -o)
while IFS='|' read -r what args; do
    # shellcheck disable=SC2086
    "$zflit" $args -o "$work/expected.wav" 2>/dev/null
    bash "$kit" record "$session" "$work/recorded.wav"
    # shellcheck disable=SC2086
    "$zflit" ${args/render/play} </dev/null >"$work/play.txt" 2>&1
    played=$?
    sleep 0.3
    bash "$kit" stop-record "$session"
    check "$what: play exits 0" test "$played" -eq 0
    expect 0 MATCH "$what: the recording has the render's pitches, in order and on time" \
        "$pitch_track" match --expected "$work/expected.wav" --recorded "$work/recorded.wav"
    grep -E '^(offset|  differs)' "$work/out.txt" | sed 's/^/    /'
done <<CASES
varied tune, default settings|render $tunes/varied.mml --seconds 4
scale, duty 25, volume 15, buffer 8192, polls of 20 ms|render $tunes/scale.mml --seconds 3 --duty 25 --volume 15 --buffer 8192 --poll-ms 20
CASES

# The demo tune through `zflit demo` (its render is `demo -o`).
"$zflit" demo -o "$work/expected.wav" --seconds 5 2>/dev/null
bash "$kit" record "$session" "$work/recorded.wav"
"$zflit" demo --seconds 5 </dev/null >/dev/null 2>&1
sleep 0.3
bash "$kit" stop-record "$session"
expect 0 MATCH "demo: the recording has the demo tune's pitches on time" \
    "$pitch_track" match --expected "$work/expected.wav" --recorded "$work/recorded.wav"

# A tune that ends: play stops by itself once its last note has been heard.
bash "$kit" record "$session" "$work/recorded.wav"
expect 0 "" "a tune that ends stops by itself" timeout 20 "$zflit" play "$tunes/scale.mml"
sleep 0.3
bash "$kit" stop-record "$session"
expect 0 FOUND "its last notes were heard" "$pitch_track" sequence "$work/recorded.wav" --freqs 493,523 --min-ms 100
check "no stream left open" test "$(player_streams)" -eq 0

# Ctrl-C on a tune that loops: exit 0, and the stream is gone.
"$zflit" play "$tunes/loop.mml" </dev/null >/dev/null 2>&1 &
player=$!
sleep 1.5
streams_while_playing=$(player_streams)
kill -INT "$player"
wait "$player"
stopped=$?
check "a looping tune plays on until stopped" test "$streams_while_playing" -eq 1
check "Ctrl-C stops it with exit 0" test "$stopped" -eq 0
check "and closes its stream" test "$(player_streams)" -eq 0
finish
