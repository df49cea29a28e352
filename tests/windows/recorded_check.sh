#!/usr/bin/env bash
# Runs a Windows program under Wine while recording the PulseAudio sink it
# plays to, then checks the recording with pitch_steps.py.
#
#   recorded_check.sh RECORDING.wav PITCH_ARGUMENTS -- PROGRAM [ARGUMENTS...]
# PITCH_ARGUMENTS is one word list for pitch_steps.py. Needs the session of
# wine-session.sh (ZFLIT_PULSE_DIR and the Wine variables).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 4 ] && [ "$3" = "--" ] || { echo "usage: recorded_check.sh OUT.wav PITCH_ARGS -- PROGRAM..." >&2; exit 2; }
recording=$1
read -r -a pitch_arguments <<<"$2"
shift 3
: "${ZFLIT_PULSE_DIR:?run inside wine-session.sh (source its env)}"

mkdir -p "$(dirname "$recording")"
bash "$here/../audio_kit/pulse-session.sh" record "$ZFLIT_PULSE_DIR" "$recording" || exit 1
wine "$@"
program_status=$?
# Wine's output lags the program by about a second.
sleep 1.5
bash "$here/../audio_kit/pulse-session.sh" stop-record "$ZFLIT_PULSE_DIR"
python3 "$here/pitch_steps.py" "$recording" "${pitch_arguments[@]}"
pitch_status=$?
[ $program_status -eq 0 ] || echo "FAILED: the program exited with $program_status"
[ $program_status -eq 0 ] && [ $pitch_status -eq 0 ]
