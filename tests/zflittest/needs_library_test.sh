#!/usr/bin/env bash
# zflittest links libzflit.so dynamically: a copy of the program in a folder
# without the library does not start, and the loader names what is missing.
set -euo pipefail
program=$1 library=$2
readelf -d "$program" | grep -q "NEEDED.*\[$(basename "$library")\]" || {
    echo "FAIL: $program does not list $(basename "$library") as needed"; exit 1; }
alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
cp "$program" "$alone/"
set +e
output=$(env -u LD_LIBRARY_PATH DISPLAY= "$alone/$(basename "$program")" 2>&1)
code=$?
set -e
echo "$output"
if [ "$code" -eq 0 ] || ! grep -q "$(basename "$library")" <<<"$output"; then
    echo "FAIL: started without the library (exit $code)"; exit 1
fi
echo "PASS: refused to start without $(basename "$library") (exit $code)"
