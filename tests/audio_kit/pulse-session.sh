#!/usr/bin/env bash
# A private PulseAudio server for tests: a null sink as the default output,
# reachable only through a socket under DIR, so that programs can "play" on a
# machine with no sound card and no session bus, and tests can record what
# they played from the sink's monitor.
#
#   pulse-session.sh start DIR          start the server; writes DIR/env
#   pulse-session.sh stop DIR           stop recording (if any) and the server
#   pulse-session.sh record DIR OUT.wav record the sink's monitor in the background
#   pulse-session.sh stop-record DIR    stop that recording and finish OUT.wav
#   pulse-session.sh run CMD [ARG...]   start a session in a new temporary DIR,
#                                       run CMD with its env (and DIR in
#                                       PULSE_SESSION_DIR), stop; CMD's exit code
#
# After `start`, `source DIR/env` gives a client what it needs (PULSE_SERVER
# and friends); ALSA's "default" then reaches the server through the pulse
# plugin of libasound2-plugins (its hook makes "pulse" the default whenever a
# server answers). Works as root, with no D-Bus and no other server running.
set -euo pipefail

SinkName=zflit_null
RecordRate=${PULSE_SESSION_RECORD_RATE:-22050}
RecordFormat=${PULSE_SESSION_RECORD_FORMAT:-s16le}

usage() {
    echo "usage: pulse-session.sh start|stop DIR | record DIR OUT.wav | stop-record DIR | run CMD [ARG...]" >&2
    exit 2
}

# Whether process $1 still runs (a zombie waiting for its reaper does not).
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [[ -n "$state" && "$state" != Z* ]]
}

# Waits until process $1 has gone, up to $2 twentieths of a second; 0 when gone.
wait_gone() {
    local pid=$1 steps=$2
    for ((i = 0; i < steps; i++)); do
        running "$pid" || return 0
        sleep 0.05
    done
    ! running "$pid"
}

# Sends SIGTERM, then SIGKILL if the process outlives a few seconds.
end_process() {
    local pid=$1
    running "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || true
    wait_gone "$pid" 100 && return 0
    kill -KILL "$pid" 2>/dev/null || true
    wait_gone "$pid" 40
}

client_env() {
    local dir=$1
    env PULSE_SERVER="unix:$dir/native" PULSE_RUNTIME_PATH="$dir/runtime/pulse" \
        PULSE_CLIENTCONFIG="$dir/client.conf" "${@:2}"
}

start() {
    local dir=$1
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ -f "$dir/pulse.pid" ] && running "$(cat "$dir/pulse.pid")"; then
        echo "pulse-session: a server is already running for $dir" >&2
        exit 1
    fi
    mkdir -p "$dir/runtime/pulse" "$dir/home" "$dir/state"
    chmod 700 "$dir/runtime" "$dir/runtime/pulse" "$dir/state"
    rm -f "$dir/native"
    # The null sink runs at the library's own rate and width, mono, so that
    # nothing is resampled between a player and a recording.
    cat >"$dir/default.pa" <<EOF
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=$SinkName rate=22050 channels=1 format=s16le sink_properties=device.description=$SinkName
set-default-sink $SinkName
EOF
    # Clients never start a server of their own behind our back.
    printf 'autospawn = no\n' >"$dir/client.conf"
    env -i PATH="$PATH" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
        PULSE_RUNTIME_PATH="$dir/runtime/pulse" PULSE_STATE_PATH="$dir/state" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --log-target="file:$dir/pulse.log" -F "$dir/default.pa" \
        </dev/null >"$dir/pulse.out" 2>&1 &
    echo $! >"$dir/pulse.pid"
    for ((i = 0; i < 100; i++)); do
        if client_env "$dir" pactl info >/dev/null 2>&1; then
            cat >"$dir/env" <<EOF
export PULSE_SERVER=unix:$dir/native
export PULSE_RUNTIME_PATH=$dir/runtime/pulse
export PULSE_CLIENTCONFIG=$dir/client.conf
export PULSE_SINK=$SinkName
EOF
            # An idle null sink renders in blocks of two seconds, so that
            # recorded samples would come late and a recording's end be lost;
            # a silent low-latency stream keeps it rendering in short blocks.
            env PULSE_SERVER="unix:$dir/native" PULSE_RUNTIME_PATH="$dir/runtime/pulse" \
                PULSE_CLIENTCONFIG="$dir/client.conf" pacat --playback --raw --rate=22050 --channels=1 --format=s16le \
                --latency-msec=10 --client-name=pulse-session-keeper </dev/zero >/dev/null 2>&1 &
            echo $! >"$dir/keeper.pid"
            # The sink takes up the short blocks once it restarts.
            sleep 0.1
            client_env "$dir" pactl suspend-sink "$SinkName" 1 >/dev/null 2>&1 || true
            client_env "$dir" pactl suspend-sink "$SinkName" 0 >/dev/null 2>&1 || true
            echo "pulse-session: server up, default sink $SinkName (source $dir/env)"
            return 0
        fi
        if ! running "$(cat "$dir/pulse.pid")"; then break; fi
        sleep 0.1
    done
    echo "pulse-session: the server did not come up; its log:" >&2
    tail -n 20 "$dir/pulse.out" "$dir/pulse.log" >&2 2>/dev/null || true
    end_process "$(cat "$dir/pulse.pid")" || true
    rm -f "$dir/pulse.pid"
    exit 1
}

record() {
    local dir=$1 out=$2
    [ -S "$dir/native" ] || { echo "pulse-session: no server in $dir" >&2; exit 1; }
    if [ -f "$dir/record.pid" ] && running "$(cat "$dir/record.pid")"; then
        echo "pulse-session: a recording is already running for $dir" >&2
        exit 1
    fi
    # Raw samples go straight to disk as they come (parec's own WAV writer
    # holds them back for seconds); stop-record wraps them into OUT.wav.
    rm -f "$dir/record.raw"
    printf '%s\n' "$out" >"$dir/record.out"
    # Started through env (not a shell function) so that $! is parec itself.
    env PULSE_SERVER="unix:$dir/native" PULSE_RUNTIME_PATH="$dir/runtime/pulse" \
        PULSE_CLIENTCONFIG="$dir/client.conf" parec --raw --device="$SinkName.monitor" --rate="$RecordRate" \
        --channels=1 --format="$RecordFormat" --latency-msec=10 \
        </dev/null >"$dir/record.raw" 2>"$dir/record.log" &
    echo $! >"$dir/record.pid"
    # Recording has begun once samples reach the file.
    for ((i = 0; i < 100; i++)); do
        if [ "$(stat -c %s "$dir/record.raw")" -gt 0 ]; then return 0; fi
        if ! running "$(cat "$dir/record.pid")"; then break; fi
        sleep 0.02
    done
    echo "pulse-session: the recording did not start:" >&2
    cat "$dir/record.log" >&2 || true
    exit 1
}

stop_record() {
    local dir=$1
    [ -f "$dir/record.pid" ] || return 0
    end_process "$(cat "$dir/record.pid")" || true
    rm -f "$dir/record.pid"
    local width=2
    [ "$RecordFormat" = u8 ] && width=1
    python3 - "$dir/record.raw" "$(cat "$dir/record.out")" "$RecordRate" "$width" <<'PY'
import sys, wave
raw, out, rate, width = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(raw, "rb").read()
data = data[: len(data) - len(data) % width]
with wave.open(out, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(width)
    w.setframerate(rate)
    w.writeframes(data)
PY
    rm -f "$dir/record.raw" "$dir/record.out"
}

stop() {
    local dir=$1
    stop_record "$dir"
    if [ -f "$dir/keeper.pid" ]; then
        end_process "$(cat "$dir/keeper.pid")" || true
        rm -f "$dir/keeper.pid"
    fi
    if [ -f "$dir/pulse.pid" ]; then
        end_process "$(cat "$dir/pulse.pid")" || true
        rm -f "$dir/pulse.pid"
    fi
    rm -f "$dir/native" "$dir/env"
}

run() {
    local status=0
    RunDir=$(mktemp -d "${TMPDIR:-/tmp}/pulse-session.XXXXXX")
    trap 'stop "$RunDir"; rm -rf "$RunDir"' EXIT
    trap 'exit 130' INT TERM
    start "$RunDir" >/dev/null
    (
        # shellcheck disable=SC1091
        source "$RunDir/env"
        export PULSE_SESSION_DIR="$RunDir"
        exec "$@"
    ) || status=$?
    return "$status"
}

[ $# -ge 2 ] || usage
case "$1" in
run) shift; status=0; run "$@" || status=$?; exit "$status" ;;
start) [ $# -eq 2 ] || usage; start "$2" ;;
stop) [ $# -eq 2 ] || usage; stop "$2" ;;
record) [ $# -eq 3 ] || usage; record "$2" "$3" ;;
stop-record) [ $# -eq 2 ] || usage; stop_record "$2" ;;
*) usage ;;
esac
