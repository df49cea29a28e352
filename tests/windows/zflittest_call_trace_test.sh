#!/usr/bin/env bash
# zflittest.exe and ZFLIT.DLL under Wine's relay trace: every call they make
# into Windows at start-up, on a click of each button, in the poll loop and at
# shutdown, with its arguments, checked by call_trace.py (fonts, classes,
# windows, buttons, timer, the waveform device and the heap).
#
#   zflittest_call_trace_test.sh ZFLITTEST.EXE ARTIFACTS
# Needs the session of wine-session.sh (a display and a sound device).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: zflittest_call_trace_test.sh ZFLITTEST.EXE ARTIFACTS" >&2; exit 2; }
program=$1 artifacts=$2
: "${DISPLAY:?no display}" "${ZFLIT_PULSE_DIR:?run inside wine-session.sh (source its env)}"
mkdir -p "$artifacts"
trace=$artifacts/zflittest-calls.txt
folder=$(dirname "$program")

# The relay trace of every Wine process is long; only the two modules'
# calls are kept, as they come.
(cd "$folder" && WINEDEBUG=+relay,+loaddll exec wine "$(basename "$program")") 2>&1 |
    python3 "$here/call_trace.py" filter "$program" "$folder/ZFLIT.DLL" >"$trace" &
pipeline=$!

window=""
for ((i = 0; i < 300; i++)); do
    window=$(xdotool search --name '^ZFLIT\.DLL' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.2
done
if [ -z "$window" ]; then
    echo "FAILED: no window appeared"
    kill "$pipeline" 2>/dev/null
    exit 1
fi
sleep 1.5
xdotool mousemove --window "$window" 48 14 click 1
sleep 0.5
xdotool mousemove --window "$window" 144 14 click 1
sleep 0.5
xdotool key --window "$window" alt+F4
for ((i = 0; i < 300; i++)); do
    kill -0 "$pipeline" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pipeline" 2>/dev/null; then
    echo "FAILED: the program did not end"
    kill "$pipeline" 2>/dev/null
    exit 1
fi
python3 "$here/call_trace.py" check "$trace"
