#!/usr/bin/env bash
# Sets up the machine, then runs every test stage in scripts/stages/ in order
# (each builds what it tests in its own build folder). Exit code 0 only when
# every stage passed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" || exit 1
export ZFLIT_ROOT="$root"
export ZFLIT_JOBS="${ZFLIT_JOBS:-$(nproc)}"
failed=()
for stage in "$root"/scripts/stages/*.sh; do
    name=$(basename "$stage" .sh)
    [ -n "${ZFLIT_STAGES:-}" ] && ! grep -qw "$name" <<<"$ZFLIT_STAGES" && continue
    echo "=== stage $name"
    start=$SECONDS
    if bash "$stage"; then
        echo "=== stage $name passed ($((SECONDS - start)) s)"
    else
        echo "=== stage $name FAILED ($((SECONDS - start)) s)"
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed stages: ${failed[*]}"
    exit 1
fi
echo "all stages passed"
