#!/usr/bin/env bash
# zflittest.exe binds ZFLIT.DLL through its import table: copied alone into
# an empty folder, it must not start (the loader refuses it, no window).
#
#   zflittest_needs_dll_test.sh ZFLITTEST.EXE
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: zflittest_needs_dll_test.sh ZFLITTEST.EXE" >&2; exit 2; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$1" "$folder/"
cd "$folder"
WINEDEBUG=err+module timeout 60 wine "$(basename "$1")" >"$folder/out.log" 2>&1
status=$?
cat "$folder/out.log"
failures=0
if [ $status -eq 0 ] || [ $status -eq 124 ]; then
    echo "FAILED: the program started without ZFLIT.DLL (exit $status)"
    failures=1
fi
if ! grep -q 'ZFLIT.DLL.*not found' "$folder/out.log"; then
    echo "FAILED: the loader did not name the missing ZFLIT.DLL"
    failures=1
fi
if [ -n "${DISPLAY:-}" ] && xdotool search --name '^ZFLIT' >/dev/null 2>&1; then
    echo "FAILED: a window appeared"
    failures=1
fi
[ $failures -eq 0 ] && echo "ok: without ZFLIT.DLL the program does not start (exit $status)"
[ $failures -eq 0 ]
