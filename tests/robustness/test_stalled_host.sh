#!/usr/bin/env bash
# A host that stops polling for three seconds and goes on (run inside
# pulse-session.sh run): no call fails, the process does not spin while the
# host is stalled, the device repeats its last pass of 4096 samples over and
# over meanwhile, and the tune is heard again once polls resume.
set -uo pipefail
stalled_host=$1 pitch_track=$2
here=$(cd "$(dirname "$0")" && pwd)
kit="$here/../audio_kit/pulse-session.sh"
session=${PULSE_SESSION_DIR:?run this inside pulse-session.sh run}
work=$(mktemp -d)
trap 'bash "$kit" stop-record "$session" >/dev/null 2>&1; rm -rf "$work"' EXIT
failures=0
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

bash "$kit" record "$session" "$work/recorded.wav"
"$stalled_host" 2 3 2 >"$work/out.txt" 2>&1
result=$?
sleep 0.3
bash "$kit" stop-record "$session"
sed 's/^/    /' "$work/out.txt"
check "every export returned as expected (exit $result)" test "$result" -eq 0
cpu=$(sed -n 's/^cpu during a .* stall: \([0-9.]*\) s$/\1/p' "$work/out.txt")
check "no core spun while the host was stalled (${cpu:-?} s of CPU in 3 s)" \
    python3 -c "import sys; sys.exit(0 if float('${cpu:-9}') < 0.3 else 1)"

# The middle of the stall (the recording starts a little before the host):
# every sample equals the one a pass, 4096 samples, later.
check "during the stall the device loops its last pass" python3 - "$work/recorded.wav" <<'PY'
import sys, wave, array
with wave.open(sys.argv[1]) as w:
    rate, width = w.getframerate(), w.getsampwidth()
    data = array.array('h', w.readframes(w.getnframes())) if width == 2 else None
if rate != 22050 or data is None:
    print("recording is not 22050 Hz s16"); sys.exit(1)
start, end, lag = int(2.6 * rate), int(4.4 * rate), 4096
same = sum(1 for t in range(start, end) if data[t] == data[t + lag])
loud = sum(1 for t in range(start, end) if abs(data[t]) > 1000)
print(f"    {same} of {end - start} samples repeat one pass later; {loud} are not silent")
sys.exit(0 if same >= 0.99 * (end - start) and loud > 0.5 * (end - start) else 1)
PY
check "the tune is heard again after the stall" \
    "$pitch_track" sequence "$work/recorded.wav" --from 5.3 --freqs 261,329,391,523 --min-ms 100
[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "all checks passed"
