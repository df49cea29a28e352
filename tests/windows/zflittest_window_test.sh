#!/usr/bin/env bash
# zflittest.exe under Wine and Xvfb, used as a person would: the window
# titled "ZFLIT.DLLテスト" appears with its two buttons (checked from another
# process by window_probe.exe and in a screenshot kept as ARTIFACTS/
# zflittest-window.png), the demo tune plays, clicks on "SE2" and then "SE1"
# lay the two effects into the recorded sound, and Alt+F4 closes the window
# and ends the process with exit code 0; then nothing more is heard.
# With --no-device the program finds no sound server (so no output device):
# the window, the clicks and the exit code must be the same, in silence.
#
#   zflittest_window_test.sh [--no-device] ZFLITTEST.EXE WINDOW_PROBE.EXE ARTIFACTS
# Needs the session of wine-session.sh.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
no_device=false
if [ "${1:-}" = "--no-device" ]; then
    no_device=true
    shift
fi
[ $# -eq 3 ] || { echo "usage: zflittest_window_test.sh [--no-device] ZFLITTEST.EXE WINDOW_PROBE.EXE ARTIFACTS" >&2; exit 2; }
program=$1 probe=$2 artifacts=$3
: "${ZFLIT_PULSE_DIR:?run inside wine-session.sh (source its env)}" "${DISPLAY:?no display}"
mkdir -p "$artifacts"
pulse_session=$here/../audio_kit/pulse-session.sh
name=zflittest-window
$no_device && name=zflittest-window-no-device
recording=$artifacts/$name.wav
title='ZFLIT.DLLテスト'
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

bash "$pulse_session" record "$ZFLIT_PULSE_DIR" "$recording" || exit 1
recording_start=$(date +%s.%N)
if $no_device; then
    # A server address where none listens: winepulse finds no device, and
    # neither does ALSA's pulse plugin.
    (cd "$(dirname "$program")" && PULSE_SERVER=unix:/nonexistent/zflit-no-server exec wine "$(basename "$program")") &
else
    (cd "$(dirname "$program")" && exec wine "$(basename "$program")") &
fi
program_pid=$!

window=""
for ((i = 0; i < 150; i++)); do
    window=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$window" ]; then
    fail "no window titled $title appeared"
    kill "$program_pid" 2>/dev/null
    bash "$pulse_session" stop-record "$ZFLIT_PULSE_DIR"
    exit 1
fi
echo "window $window: \"$(xdotool getwindowname "$window")\""

wine "$probe" || fail "window_probe found differences"

sleep 1
import -window root "$artifacts/$name-full.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The X window is the client area (no window manager draws a frame).
convert "$artifacts/$name-full.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$artifacts/$name.png"
python3 "$here/label_check.py" "$artifacts/$name-full.png" "$X" "$Y" || fail "button labels not readable"

# Let the tune run, then SE2 (centre of the second button), then SE1.
sleep 2
xdotool mousemove --window "$window" 144 14 click 1
sleep 1.5
xdotool mousemove --window "$window" 48 14 click 1
sleep 2
xdotool key --window "$window" alt+F4

status=""
for ((i = 0; i < 150; i++)); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid"
        status=$?
        ended=$(python3 -c "import sys; print('%.2f' % (float(sys.argv[2]) - float(sys.argv[1])))" \
            "$recording_start" "$(date +%s.%N)")
        break
    fi
    sleep 0.1
done
if [ -z "$status" ]; then
    fail "the process did not end after Alt+F4"
    kill "$program_pid" 2>/dev/null
elif [ "$status" -ne 0 ]; then
    fail "the process ended with exit code $status"
else
    echo "ok: closing the window ended the process with exit code 0 (at ${ended} s of the recording)"
fi
sleep 2
bash "$pulse_session" stop-record "$ZFLIT_PULSE_DIR"

if $no_device; then
    # The program's window, clicks and exit code are checked above.
    echo "-- silence throughout"
    python3 "$here/pitch_steps.py" "$recording" --silent || fail "sound was heard without a device"
    [ $failures -eq 0 ] && echo "zflittest window test without a device passed"
    [ $failures -eq 0 ]
    exit
fi

check() {
    local what=$1
    shift
    echo "-- $what"
    python3 "$here/pitch_steps.py" "$recording" "$@" || fail "$what not in the recording"
}
# The tune's first group: E in octave 5, C in octave 3, two ticks each.
check "the demo tune" --contains 659:0.03,130:0.03 --min-fraction 0.8 --within 0.1
# SE2: four ticks of 988 Hz, two of the tune, four of 1975 Hz.
check "SE2" --contains 988:0.0667,1975:0.0667 --min-fraction 0.8 --within 0.15
# SE1: single ticks of 440, 220, 110 and 55 Hz, every other tick. The voice
# takes up a new period only when the running one ends, so a tick holds just
# the whole periods that start in it: about 7 of 440 Hz, 2 to 3 of 220 and
# 1 to 2 of 110 (which the tune never plays); the 55 Hz tick may give its
# period to the next note, so it is not asked for.
check "SE1" --contains 440:0.010,220:0.009,110:0.009 --min-fraction 0.8 --within 0.1
check "SE2 before SE1" --contains 1975:0.0667,110:0.009 --min-fraction 0.8
# zFlitClose stops the device: nothing is heard once the process has ended
# (allowing Wine half a second to let go of what it had buffered).
if [ -n "${ended:-}" ]; then
    check "silence after the end" --silent --between "$(python3 -c "print(${ended} + 0.5)")" \
        "$(python3 -c "print(${ended} + 1.9)")"
fi

[ $failures -eq 0 ] && echo "zflittest window test passed"
[ $failures -eq 0 ]
