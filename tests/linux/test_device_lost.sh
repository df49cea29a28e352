#!/usr/bin/env bash
# The sound server goes away while zflit plays, and comes back (run inside
# pulse-session.sh run): the player neither hangs nor spins a core, keeps
# its timeline moving, is heard again once the server is back, and stops on
# time. And a player that is stopped for a while keeps its output.
set -uo pipefail
zflit=$1 pitch_track=$2
here=$(cd "$(dirname "$0")" && pwd)
kit="$here/../audio_kit/pulse-session.sh"
session=${PULSE_SESSION_DIR:?run this inside pulse-session.sh run}
work=$(mktemp -d)
trap 'bash "$kit" stop-record "$session" >/dev/null 2>&1; rm -rf "$work"' EXIT
source "$here/lib.sh"

# A player stopped for a while (as a starved one is) plays on when it runs
# again: the underrun is mended, the tune goes on.
bash "$kit" record "$session" "$work/stopped.wav"
recording_start=$(date +%s.%N)
"$zflit" play "$here/tunes/loop.mml" --seconds 4 </dev/null >/dev/null 2>&1 &
player=$!
sleep 1
kill -STOP "$player"
sleep 0.8
kill -CONT "$player"
continued=$(date +%s.%N)
wait "$player"
stopped_played=$?
bash "$kit" stop-record "$session"
check "a stopped and continued player exits 0" test "$stopped_played" -eq 0
since=$(python3 -c "print(f'{$continued - $recording_start:.3f}')")
expect 0 FOUND "and the tune goes on after it continued (at ${since} s)" \
    "$pitch_track" sequence "$work/stopped.wav" --freqs 261,329,391,523 --from "$since"

# The server goes away and comes back.
start=$SECONDS
"$zflit" play "$here/tunes/loop.mml" --seconds 7 </dev/null >/dev/null 2>&1 &
player=$!
sleep 1.5
bash "$kit" stop "$session" >/dev/null
sleep 2
# CPU time so far (clock ticks of user and system time).
read -r -a stat <"/proc/$player/stat"
ticks_without_server=$((stat[13] + stat[14]))
bash "$kit" start "$session" >/dev/null
bash "$kit" record "$session" "$work/after.wav"
wait "$player"
played=$?
elapsed=$((SECONDS - start))
bash "$kit" stop-record "$session"

check "the player exits 0" test "$played" -eq 0
check "it stops on time, not hung (took ${elapsed} s of 7)" test "$elapsed" -le 9
hz=$(getconf CLK_TCK)
check "it did not spin while the server was gone (${ticks_without_server} ticks of CPU in 3.5 s)" \
    test "$ticks_without_server" -lt $((hz * 3 / 2))
expect 0 FOUND "it is heard again once the server is back" \
    "$pitch_track" sequence "$work/after.wav" --freqs 261,329,391,523 --min-ms 50
finish
