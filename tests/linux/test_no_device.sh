#!/usr/bin/env bash
# No audio server and no sound card: the library reports StatusNoDevice and
# the zflit command says there is no output device, without crashing.
# Two ways of having nothing: the system's ALSA configuration with no sound
# server to reach, and an ALSA configuration whose default is a card that is
# not there.
set -uo pipefail
zflit=$1 check_program=$2
tunes=$(cd "$(dirname "$0")/tunes" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/lib.sh"

printf 'autospawn = no\n' >"$work/client.conf"
printf 'pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n' >"$work/asound.conf"
no_server=(env -u PULSE_SINK PULSE_SERVER="unix:$work/no-server" PULSE_CLIENTCONFIG="$work/client.conf"
    XDG_RUNTIME_DIR="$work" HOME="$work")
no_card=("${no_server[@]}" ALSA_CONFIG_PATH="$work/asound.conf")

ways=(no_card)
# The system's own configuration has nothing to reach only where no card is.
if compgen -G "/dev/snd/pcmC*p" >/dev/null; then
    echo "skipped: the system's ALSA configuration with no server (this machine has a sound card)"
else
    ways+=(no_server)
fi
for way in "${ways[@]}"; do
    declare -n run="$way"
    expect 0 "returned -1" "$way: zFlitOpen gives StatusNoDevice" "${run[@]}" "$check_program"
    expect 1 "no output device.*zflit render" "$way: zflit play says so and suggests render" \
        "${run[@]}" "$zflit" play "$tunes/scale.mml"
    expect 1 "no output device" "$way: zflit demo says so" "${run[@]}" "$zflit" demo --seconds 1
    if grep -q "ALSA lib" "$work/out.txt"; then
        echo "FAILED: $way: ALSA's own messages reach the user"
        failures=$((failures + 1))
    fi
done
finish
