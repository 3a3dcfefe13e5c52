#!/usr/bin/env bash
# Installs the libraries, development files and reader-sim into a temporary
# prefix, builds a small C program against each library there, once through
# pkg-config and once through the RfidReader CMake package, and runs each
# build on a virtual reader with the installed reader-sim; then libcorvane's
# example program the same way, through corvane.pc and the Corvane CMake
# package, applying a profile file on a virtual reader.
set -euo pipefail
build_dir=$1
consumer_dir=$2
corvane_example=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

for component in libraries development reader_sim corvane_library corvane_development; do
    cmake --install "$build_dir" --prefix "$prefix" --component "$component" >/dev/null
done

# pkg-config, with nothing from the build tree on the path.
pc_dir=$(dirname "$(find "$prefix" -name pellix.pc)")
programs=()
for library in pellix tarrow; do
    define=""
    [ "$library" = tarrow ] && define=-DREADER_TARROW
    flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs "$library")
    libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir "$library")
    # shellcheck disable=SC2086
    cc -std=c11 -Wall -Werror $define -o "$work/pkgconfig_$library" \
        "$consumer_dir/consumer.c" $flags -Wl,-rpath,"$libdir"
    programs+=("$work/pkgconfig_$library")
done

# libcorvane's example through corvane.pc.
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs corvane)
libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir corvane)
# shellcheck disable=SC2086
cc -std=c11 -Wall -Werror -o "$work/pkgconfig_corvane_example" "$corvane_example" $flags -Wl,-rpath,"$libdir"
examples=("$work/pkgconfig_corvane_example")

# find_package(RfidReader) and find_package(Corvane).
cmake -S "$consumer_dir" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCORVANE_EXAMPLE="$corvane_example" -DCMAKE_C_FLAGS="-Wall -Werror" >/dev/null
cmake --build "$work/cmake" >/dev/null
programs+=("$work/cmake/consumer_pellix" "$work/cmake/consumer_tarrow")
examples+=("$work/cmake/corvane_example")

# The installed reader-sim runs its program with the installed guard,
# ahead of umockdev's preload.
guard=$(find "$prefix" -path "*/reader-sim/libreader-sim-preload.so")
[ -n "$guard" ] || { echo "FAIL: no libreader-sim-preload.so installed"; exit 1; }
preloaded=$(env -u LD_PRELOAD "$prefix/bin/reader-sim" -- sh -c 'printf "%s\n" "$LD_PRELOAD"' 2>"$work/err")
if [ "$preloaded" != "$guard:libumockdev-preload.so.0" ]; then
    echo "FAIL: the installed reader-sim's program preloads \"$preloaded\", not $guard first"
    cat "$work/err"; exit 1
fi
echo "ok: the installed guard preloaded"

for program in "${programs[@]}"; do
    output=$("$prefix/bin/reader-sim" -- "$program" 2>&1) || {
        echo "FAIL: $program on the virtual reader:"; echo "$output"; exit 1
    }
    if ! grep -qx "reader version: VR-1.0.0" <<<"$output"; then
        echo "FAIL: $program printed no reader version:"; echo "$output"; exit 1
    fi
    echo "ok: $(basename "$program")"
done

# The example lists the virtual readers, opens the one attached, applies
# the profile and prints the report; the reader then holds the profile's mode.
printf '{"mode": "hf", "prefix": true}\n' >"$work/profile.json"
for example in "${examples[@]}"; do
    output=$("$prefix/bin/reader-sim" --report "$work/held" -- "$example" "$work/profile.json" 2>&1) || {
        echo "FAIL: $example on the virtual reader:"; echo "$output"; exit 1
    }
    if ! grep -q '"ok": true' <<<"$output" || ! grep -q '"serial": "VR0001"' <<<"$output"; then
        echo "FAIL: $example printed no report of the reader configured:"; echo "$output"; exit 1
    fi
    if ! grep -qx "mode: 2" "$work/held"; then
        echo "FAIL: after $example the reader does not hold mode hf:"; cat "$work/held"; exit 1
    fi
    echo "ok: $(basename "$example")"
done
