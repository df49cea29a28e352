#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds a small C host
# against it, through pkg-config and through find_package, against both
# libraries; then runs each.
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/lib.sh"
prefix="$work/prefix"

expect 0 "" "cmake --install into a temporary prefix" cmake --install "$build" --prefix "$prefix"
libdir=$(dirname "$(find "$prefix" -name 'libzflit.so.1' | head -n 1)")
check "the library and its soname link are installed" test -f "$libdir/libzflit.so.1.7.2" -a -L "$libdir/libzflit.so"
check "the simulated library is installed" test -f "$libdir/libzflit_sim.so"
check "the headers are installed" test -f "$prefix/include/zflit.h" -a -f "$prefix/include/zflit_sim.h"
check "the program is installed" test -x "$prefix/bin/zflit"
expect 0 "Usage" "the installed program runs" "$prefix/bin/zflit" --help

# Deterministic answers from the real library: no server to reach.
no_device=(env PULSE_SERVER="unix:$work/no-server" LD_LIBRARY_PATH="$libdir")
export PKG_CONFIG_PATH="$libdir/pkgconfig"
expect 0 "^1\.7\.2$" "pkg-config knows the version" pkg-config --modversion zflit
for lib in zflit zflit_sim; do
    defines=""
    [ "$lib" = zflit_sim ] && defines="-DCONSUMER_SIM"
    # shellcheck disable=SC2046,SC2086
    expect 0 "" "pkg-config: build against $lib" \
        cc $defines "$here/consumer/consumer.c" -o "$work/pc_$lib" $(pkg-config --cflags --libs "$lib")
    expect 0 "" "pkg-config: run against $lib" "${no_device[@]}" "$work/pc_$lib"
done

# The README's "C host in twenty lines", as printed there.
awk '/^## A C host in twenty lines/ {section = 1} section && /^```c$/ {code = 1; next}
     code && /^```$/ {exit} code {print}' "$here/../../README.md" >"$work/readme_host.c"
check "the README's C host is there to build" test -s "$work/readme_host.c"
# shellcheck disable=SC2046
expect 0 "" "the README's C host builds as the README says" \
    cc -Wall -Wextra -Werror -std=c99 "$work/readme_host.c" -o "$work/readme_host" $(pkg-config --cflags --libs zflit)
expect 1 "no audio output device" "and runs, saying when there is no device" "${no_device[@]}" "$work/readme_host"

expect 0 "" "find_package: configure" cmake -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix"
expect 0 "" "find_package: build" cmake --build "$work/consumer"
expect 0 "default output" "find_package: run against zflit::zflit" env PULSE_SERVER="unix:$work/no-server" "$work/consumer/consumer_real"
expect 0 "samples of sound" "find_package: run against zflit::zflit_sim" "$work/consumer/consumer_sim"
finish
