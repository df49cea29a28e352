# Helpers shared by the Linux tests: `expect` runs a command and checks its
# exit code (and optionally a text in its output), counting failures.
failures=0

# expect CODE PATTERN DESCRIPTION COMMAND... (PATTERN: grep -E over stdout
# and stderr; empty for none)
expect() {
    local want=$1 pattern=$2 what=$3
    shift 3
    "$@" >"$work/out.txt" 2>&1
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAILED: $what: exit $got, wanted $want"
        sed 's/^/    /' "$work/out.txt" | head -20
        failures=$((failures + 1))
    elif [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$work/out.txt"; then
        echo "FAILED: $what: output lacks /$pattern/"
        sed 's/^/    /' "$work/out.txt" | head -20
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

finish() {
    [ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
    echo "all checks passed"
}
