#!/usr/bin/env bash
# `zflit check` and `zflit roll` through the zflit program: the output
# editors read, the exit codes, standard input, and the written roll.
# Usage: cli_test.sh ZFLIT FIXTURES
set -uo pipefail
zflit=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
expect_status() { # expected, then the command
    local expected=$1
    shift
    "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq "$expected" ] || fail "$* exited $status, expected $expected: $(cat "$work/err")"
}

cd "$fixtures"
expect_status 1 "$zflit" check tempo.mml
printf '%s\n' "tempo.mml:1:1: warning: tempo 39 is raised to 40" \
    "tempo.mml:1:20: warning: tempo 241 is lowered to 240" \
    "tempo.mml: ends after 224 ticks (3.73 s); notes C4 (36) to C4 (36)" >"$work/expected"
diff -u "$work/expected" "$work/out" || fail "check tempo.mml printed other lines"

expect_status 0 "$zflit" check clean.mml
expect_status 1 "$zflit" check clean.mml tempo.mml
expect_status 2 "$zflit" check
expect_status 2 "$zflit" check no-such-file.mml
grep -q "no-such-file.mml" "$work/err" || fail "an unreadable file is not named"
expect_status 0 "$zflit" check --help

"$zflit" check - <tempo.mml >"$work/out" 2>&1
grep -q '^<stdin>:1:20: warning: tempo 241' "$work/out" || fail "standard input is not checked: $(cat "$work/out")"

expect_status 0 "$zflit" roll clean.mml -o "$work/clean.svg" --seconds 3
[ "$(grep -c 'class="note"' "$work/clean.svg")" -gt 0 ] || fail "the roll has no bars"
"$zflit" roll clean.mml -o - --seconds 3 >"$work/stdout.svg" || fail "roll -o - failed"
cmp -s "$work/clean.svg" "$work/stdout.svg" || fail "roll -o - wrote other bytes than roll -o FILE"
# Well-formed XML whatever the file is called.
cp clean.mml "$work/a&b<\"c\">.mml"
expect_status 0 "$zflit" roll "$work/a&b<\"c\">.mml" -o "$work/odd.svg"
python3 -c 'import sys, xml.etree.ElementTree as t; t.parse(sys.argv[1])' "$work/odd.svg" ||
    fail "the roll of a file with markup in its name is no well-formed XML"
expect_status 2 "$zflit" roll clean.mml
expect_status 2 "$zflit" roll clean.mml -o "$work/x.svg" --seconds -1
expect_status 1 "$zflit" roll no-such-file.mml -o "$work/x.svg"
[ ! -e "$work/x.svg" ] || fail "a failed roll left a file"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "zflit check and roll: all passed"
