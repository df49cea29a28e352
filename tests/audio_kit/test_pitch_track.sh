#!/usr/bin/env bash
# pitch_track against fixtures made with sox: what it must find, and what it
# must refuse.
set -uo pipefail
pitch_track=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

tone() { sox -n -r 22050 -c 1 -b 8 -e unsigned "$1" synth "$2" square "$3" vol 0.15; }
silence() { sox -n -r 22050 -c 1 -b 8 -e unsigned "$1" trim 0 "$2"; }

tone a440.wav 0.3 440
tone a220.wav 0.3 220
tone a110.wav 0.3 110
tone a55.wav 0.3 55
tone a659.wav 0.3 659
silence quiet.wav 0.5
sox a440.wav a220.wav a110.wav a55.wav quiet.wav effect.wav
# A "tune" of short notes (2 ticks each, as the demo tune has), then the
# same played late, with one note changed, slower, and at another rate.
for f in 659 130 523 659 130 784 659 196 523 440 220 330 659 130 523 659; do
    sox -n -r 22050 -c 1 -b 8 -e unsigned "n$f.wav" synth 0.0333 square "$f" vol 0.15
done
notes=(n659 n130 n523 n659 n130 n784 n659 n196 n523 n440 n220 n330 n659 n130 n523 n659)
sox "${notes[@]/%/.wav}" "${notes[@]/%/.wav}" tune.wav
sox quiet.wav tune.wav quiet.wav late.wav
changed=("${notes[@]}")
changed[5]=n440
changed[12]=n220
sox quiet.wav "${changed[@]/%/.wav}" "${changed[@]/%/.wav}" quiet.wav wrong.wav
sox late.wav slow.wav tempo 0.9
sox late.wav -r 44100 -c 2 -b 16 -e signed resampled.wav

failures=0
# expect CODE DESCRIPTION COMMAND...
expect() {
    local want=$1 what=$2
    shift 2
    "$@" >out.txt 2>&1
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAILED: $what: exit $got, wanted $want"
        sed 's/^/    /' out.txt
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

expect 0 "effect pitches in order" "$pitch_track" sequence effect.wav --freqs 440,220,110,55
expect 1 "effect pitches out of order" "$pitch_track" sequence effect.wav --freqs 440,110,220
expect 1 "a pitch that is not there" "$pitch_track" sequence effect.wav --freqs 440,233
expect 0 "a pitch within the stretch asked" "$pitch_track" sequence effect.wav --freqs 110 --from 0.6 --to 0.9
expect 1 "a pitch outside the stretch asked" "$pitch_track" sequence effect.wav --freqs 440 --from 0.6
expect 0 "silence after the effect" "$pitch_track" silent effect.wav --from 1.25
expect 1 "sound where silence was asked" "$pitch_track" silent effect.wav --from 1.0 --to 1.25
expect 0 "the last stretch of a file" "$pitch_track" silent effect.wav --last 0.4
expect 1 "a last stretch with sound" "$pitch_track" silent effect.wav --last 0.7
expect 1 "a stretch beyond the end" "$pitch_track" silent effect.wav --from 5
expect 0 "the same tune, later" "$pitch_track" match --expected tune.wav --recorded late.wav
expect 0 "the same tune at 44.1 kHz stereo 16 bit" "$pitch_track" match --expected tune.wav --recorded resampled.wav
expect 1 "two notes changed" "$pitch_track" match --expected tune.wav --recorded wrong.wav
expect 1 "the tune 10 % slower" "$pitch_track" match --expected tune.wav --recorded slow.wav
expect 1 "a recording too short" "$pitch_track" match --expected late.wav --recorded a440.wav
expect 1 "an expected file that is silent" "$pitch_track" match --expected quiet.wav --recorded late.wav
expect 1 "a file that does not exist" "$pitch_track" track missing.wav
expect 2 "a bad option value" "$pitch_track" sequence effect.wav --freqs 440,abc
expect 2 "no mode" "$pitch_track"

# The offset found is the one put in (0.5 s of silence before the tune).
"$pitch_track" match --expected tune.wav --recorded late.wav >out.txt
if grep -q '^offset 0.50[0-9] s' out.txt; then echo "ok: offset of the late tune"; else
    echo "FAILED: offset of the late tune"; cat out.txt; failures=$((failures + 1)); fi

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
