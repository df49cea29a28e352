#!/usr/bin/env bash
# zflittest takes no arguments: --help, a stray argument, and no display to
# open, each with its exit code and message (none of them opens a window).
set -uo pipefail
program=$1
failed=0
expect() { # CODE PATTERN ARGS...: exit code and a line of the output
    local code=$1 pattern=$2
    shift 2
    local output status
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" 2>&1)
    status=$?
    if [ "$status" -eq "$code" ] && grep -q -- "$pattern" <<<"$output"; then
        echo "ok: zflittest $* -> $status"
    else
        echo "FAIL: zflittest $* -> $status, want $code with '$pattern'; said: $output"
        failed=1
    fi
}
expect 0 "^usage: zflittest" --help
expect 2 "takes no arguments" --volume 3
expect 2 "takes no arguments" tune.mml
expect 1 "cannot open the display"
exit $failed
