#!/usr/bin/env bash
# Everything the Windows tests need around Wine, under one folder: a fresh
# Wine prefix in a Japanese locale (ANSI code page 932) with IPAPGothic
# standing in for "ＭＳ Ｐゴシック", an Xvfb display, and a private PulseAudio
# server with a null sink (the audio kit's pulse-session.sh) that Wine's
# winepulse plays to.
#
#   wine-session.sh start DIR    then: source DIR/env
#   wine-session.sh stop DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pulse_session=$here/../audio_kit/pulse-session.sh

usage() {
    echo "usage: wine-session.sh start|stop DIR" >&2
    exit 2
}

need_locale() {
    locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "wine-session: the ja_JP.UTF-8 locale is missing (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 as root)" >&2
        exit 1
    fi
    localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
}

start() {
    local dir=$1
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    need_locale
    export WINEPREFIX=$dir/prefix WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    # No display yet and no Mono or Gecko: wineboot asks nothing.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-session: creating the Wine prefix $WINEPREFIX"
        WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wineboot -i >"$dir/wineboot.log" 2>&1
    fi
    DISPLAY= wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ \
        /d IPAPGothic /f >>"$dir/wineboot.log" 2>&1
    wineserver -w

    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    for ((i = 0; i < 100; i++)); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$dir/display" ]; then
        echo "wine-session: Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        exit 1
    fi

    bash "$pulse_session" start "$dir/pulse"
    cat >"$dir/env" <<ENV
export WINEPREFIX=$WINEPREFIX
export WINEDEBUG=-all
export LANG=ja_JP.UTF-8
export LC_ALL=ja_JP.UTF-8
export DISPLAY=:$(head -n 1 "$dir/display")
export ZFLIT_PULSE_DIR=$dir/pulse
ENV
    cat "$dir/pulse/env" >>"$dir/env"
    echo "wine-session: ready (source $dir/env)"
}

stop() {
    local dir=$1
    [ -d "$dir" ] || return 0
    dir=$(cd "$dir" && pwd)
    WINEPREFIX=$dir/prefix wineserver -k 2>/dev/null || true
    if [ -f "$dir/xvfb.pid" ]; then
        kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
        rm -f "$dir/xvfb.pid"
    fi
    [ -d "$dir/pulse" ] && bash "$pulse_session" stop "$dir/pulse"
    rm -f "$dir/env"
}

[ $# -eq 2 ] || usage
case "$1" in
start) start "$2" ;;
stop) stop "$2" ;;
*) usage ;;
esac
