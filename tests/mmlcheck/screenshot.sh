#!/usr/bin/env bash
# The roll of the demo tune shown by a real browser: the tests write
# demo_roll.svg, headless Chromium takes a screenshot of it, and both are kept
# in ARTIFACTS. Fails when the SVG is not well-formed XML or the screenshot is
# missing or of the wrong size.
# Usage: screenshot.sh MMLCHECK_TESTS ARTIFACTS
set -euo pipefail
tests=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The SVG comes from the roll test itself, so the picture is of what it checked.
(cd "$work" && "$tests" --gtest_filter='DemoRoll.BarsAndFirstPhrase' >"$work/test.log") || {
    cat "$work/test.log"
    exit 1
}
svg=$(dirname "$tests")/demo_roll.svg
cp "$svg" "$artifacts/demo_roll.svg"

read -r width height < <(python3 - "$svg" <<'PY'
import math, sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
print(math.ceil(float(root.get("width"))), math.ceil(float(root.get("height"))))
PY
)

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
    echo "screenshot: chromium is not installed (scripts/packages/mmlcheck.txt lists it)" >&2
    exit 1
fi
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox) # Chromium refuses root without it
png="$artifacts/demo_roll.png"
rm -f "$png"
timeout 90 "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --disable-dev-shm-usage "${sandbox[@]}" --user-data-dir="$work/profile" \
    --hide-scrollbars --window-size="$width,$height" --screenshot="$png" "file://$artifacts/demo_roll.svg" \
    >"$work/browser.log" 2>&1 || {
    cat "$work/browser.log" >&2
    exit 1
}

python3 - "$png" "$width" "$height" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("screenshot: not a PNG")
width, height = struct.unpack(">II", data[16:24])
if (width, height) != (int(sys.argv[2]), int(sys.argv[3])):
    sys.exit(f"screenshot: {width}x{height}, expected {sys.argv[2]}x{sys.argv[3]}")
print(f"screenshot: {sys.argv[1]} ({width}x{height})")
PY
