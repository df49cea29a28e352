#!/usr/bin/env bash
# The zflit command's answers to bad input: one line, exit 2 for usage
# errors, 1 for failures; --help for each subcommand.
set -uo pipefail
zflit=$1
tunes=$(cd "$(dirname "$0")/tunes" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib.sh"
tune="$tunes/scale.mml"

while IFS='|' read -r code pattern what args; do
    # shellcheck disable=SC2086
    expect "$code" "$pattern" "$what" "$zflit" $args
    lines=$(wc -l <"$work/out.txt")
    if [ "$code" -ne 0 ] && [ "$lines" -ne 1 ]; then
        echo "FAILED: $what: $lines lines of error, wanted one"
        failures=$((failures + 1))
    fi
done <<CASES
2|subcommand|no subcommand|
2|bogus|an unknown subcommand|bogus
2|file|play without a file|play
1|cannot read $work/missing.mml|a missing file|play $work/missing.mml
1|cannot read $work: |a directory as the file|render $work -o $work/x.wav --seconds 1
2|--volume|volume above 15|play $tune --volume 16
2|--volume|volume not a number|play $tune --volume loud
2|--duty|a duty that does not exist|play $tune --duty 33
2|--buffer|buffer 0|play $tune --buffer 0
2|--buffer|buffer above 32768|render $tune -o $work/x.wav --buffer 32769
2|--seconds|seconds not positive|render $tune -o $work/x.wav --seconds 0
2|not shorter than one pass|a poll longer than the buffer's pass|play $tune --poll-ms 200
2|not shorter than one pass|the same for render|render $tune -o $work/x.wav --poll-ms 100 --buffer 2048
2|output|render without -o|render $tune
2|\.wav, \.flac or \.ogg|an unknown sound format|render $tune -o $work/x.mp3
1|cannot write $work/no/x.wav|an output folder that does not exist|render $tune -o $work/no/x.wav
2|--nonsense|an unknown option|demo --nonsense
CASES

for sub in "" play render demo; do
    # shellcheck disable=SC2086
    expect 0 "Usage" "--help ${sub:-of the program}" "$zflit" $sub --help
done
finish
