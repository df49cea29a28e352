#!/usr/bin/env bash
# zflit render: deterministic files, and samples equal to what the simulated
# device plays for the documented host loop, over a table of settings.
set -uo pipefail
zflit=$1 reference=$2 pitch_track=$3
tunes=$(cd "$(dirname "$0")/tunes" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib.sh"

# Byte-identical output twice, in each format.
for format in wav flac ogg; do
    "$zflit" render "$tunes/varied.mml" -o "$work/one.$format" --seconds 3 &&
        "$zflit" render "$tunes/varied.mml" -o "$work/two.$format" --seconds 3
    check "$format render twice gives the same bytes" cmp "$work/one.$format" "$work/two.$format"
done

# Samples equal to the simulated device's, settings by settings:
# seconds buffer poll-ms duty(percent) duty-code volume tune
while read -r seconds buffer poll duty code volume tune; do
    for format in wav flac; do
        out="$work/cmp.$format"
        "$zflit" render "$tunes/$tune" -o "$out" --seconds "$seconds" --buffer "$buffer" --poll-ms "$poll" \
            --duty "$duty" --volume "$volume"
        expect 0 "samples equal" "$format, $tune, buffer $buffer, poll $poll ms, duty $duty, volume $volume" \
            "$reference" "$tunes/$tune" "$out" "$seconds" "$buffer" "$poll" "$code" "$volume"
    done
done <<'CASES'
3 4096 50 50 2 10 varied.mml
3 8192 20 12.5 0 15 varied.mml
2.5 1000 30 75 3 3 loop.mml
4 32768 500 25 1 10 scale.mml
CASES

# Ogg is lossy: same length, same pitches.
"$zflit" render "$tunes/scale.mml" -o "$work/scale.ogg" --seconds 3
"$zflit" render "$tunes/scale.mml" -o "$work/scale.wav" --seconds 3
expect 0 MATCH "ogg has the pitches of the wav" "$pitch_track" match --expected "$work/scale.wav" \
    --recorded "$work/scale.ogg" --max-offset 0.1

# A tune that ends, rendered without --seconds: the file runs until its last
# note has been heard, then a little silence.
"$zflit" render "$tunes/scale.mml" -o "$work/ends.wav"
expect 0 FOUND "the last notes are in a render that stops by itself" \
    "$pitch_track" sequence "$work/ends.wav" --freqs 439,493,523 --min-ms 100
expect 0 SILENT "it ends in silence" "$pitch_track" silent "$work/ends.wav" --last 0.02
expect 1 "" "and not in a long one" "$pitch_track" silent "$work/ends.wav" --last 0.5

# A tune that repeats needs --seconds; a failed render leaves no file.
expect 2 "repeats for ever" "a looping tune without --seconds" "$zflit" render "$tunes/loop.mml" -o "$work/loop.wav"
check "no file left by the refused render" test ! -e "$work/loop.wav" -a ! -e "$work/loop.wav.part"
echo "earlier" >"$work/keep.wav"
expect 2 "" "a refused render keeps an older file" "$zflit" render "$tunes/loop.mml" -o "$work/keep.wav"
check "the older file is intact" grep -q earlier "$work/keep.wav"

# Standard input reads the same as the file.
"$zflit" render - -o "$work/stdin.wav" --seconds 2 <"$tunes/varied.mml"
"$zflit" render "$tunes/varied.mml" -o "$work/file.wav" --seconds 2
check "standard input renders as the file does" cmp "$work/stdin.wav" "$work/file.wav"

# The demo tune renders two rounds of its loop by default.
expect 0 "" "demo -o renders" "$zflit" demo -o "$work/demo.wav"
expect 0 "12.8" "demo render is 12.8 s" soxi -D "$work/demo.wav"
finish
