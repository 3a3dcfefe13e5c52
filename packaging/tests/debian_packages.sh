#!/usr/bin/env bash
# Builds the Debian packages, checks them with lintian (errors fail,
# warnings are shown), unpacks all of them into a throwaway root and checks
# that the files are in place, the libraries load and the programs run
# from there, and that the maintainer scripts are harmless.
#   debian_packages.sh BUILD_DIR VERSION PACKAGE...
set -euo pipefail
build_dir=$1
version=$2
shift 2
packages=("$@")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
for package in "${packages[@]}"; do
    deb=$(find "$work/out" -maxdepth 1 -name "${package}_*.deb")
    [ -n "$deb" ] || fail "no package $package"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$package is not version $version"
    debs+=("$deb")
done
# Every package built is one declared (an install rule without a component
# would make a package of its own).
built_count=$(find "$work/out" -maxdepth 1 -name "*.deb" | wc -l)
[ "$built_count" -eq ${#packages[@]} ] ||
    fail "cpack built $built_count packages, not ${#packages[@]}: $(ls "$work/out"/*.deb)"

# lintian exits non-zero on errors only.
lintian --allow-root --display-level '>=warning' "${debs[@]}" || fail "lintian reports errors"

root=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done

# Every file of a plain installation is in a package (CPack leaves out
# whatever an install rule puts in no component).
DESTDIR=$work/plain cmake --install "$build_dir" --prefix /usr >/dev/null
list_files() { (cd "$1" && find . ! -type d | grep -v -e '^./usr/share/doc/' -e '^./usr/share/lintian/' | sort); }
missing=$(comm -23 <(list_files "$work/plain") <(list_files "$root"))
[ -z "$missing" ] || fail "installed but in no package: $missing"
expect_file() {
    [ -n "$(find "$root" -path "$root/$1" -print -quit)" ] || fail "no $1 in the unpacked packages"
}
expect_file "usr/lib*/libpellix.so.1"
expect_file "usr/lib*/libtarrow.so.1"
expect_file "*lib/udev/rules.d/70-rfid-reader.rules"
# The packaged rule grants the reader's configuration interface only, by the
# reader's ids; its keyboard interface (which lets a program read the card
# numbers typed) has a rule of its own, installed where udev does not read it.
rule=$(find "$root" -path "$root/*lib/udev/rules.d/70-rfid-reader.rules" -print -quit)
grep -q '^SUBSYSTEM=="hidraw", ATTRS{idVendor}=="ffff", ATTRS{idProduct}=="0035", TAG+="uaccess"$' "$rule" ||
    fail "the packaged udev rule does not grant the reader's hidraw node"
[ "$(grep -v '^#' "$rule" | grep -c .)" -eq 1 ] || fail "the packaged udev rule grants more than the hidraw node"
expect_file "usr/share/rfid-reader/71-rfid-reader-keyboard.rules"
keyboard_rule=$(find "$root" -path "$root/usr/share/rfid-reader/71-rfid-reader-keyboard.rules" -print -quit)
[ "$(grep -v '^#' "$keyboard_rule")" = 'SUBSYSTEM=="input", ATTRS{idVendor}=="ffff", ATTRS{idProduct}=="0035", TAG+="uaccess"' ] ||
    fail "the keyboard rule does not grant the reader's keyboard interface alone"
for folder in etc/udev/rules.d run/udev/rules.d usr/local/lib/udev/rules.d usr/lib/udev/rules.d lib/udev/rules.d; do
    [ ! -e "$root/$folder/71-rfid-reader-keyboard.rules" ] || fail "the keyboard rule is active as installed ($folder)"
done
expect_file "usr/include/pellix.h"
expect_file "usr/lib*/libcorvane.so.1"
expect_file "usr/lib*/libcorvane.so"
expect_file "usr/include/corvane/corvane.h"
expect_file "usr/lib*/pkgconfig/corvane.pc"
expect_file "usr/lib*/cmake/Corvane/CorvaneConfig.cmake"
expect_file "usr/share/man/man3/corvane.3.gz"
expect_file "usr/lib*/pkgconfig/tarrow.pc"
expect_file "usr/lib*/cmake/RfidReader/RfidReaderConfigVersion.cmake"
expect_file "usr/share/applications/*.desktop"
expect_file "usr/share/metainfo/*.metainfo.xml"
expect_file "usr/share/icons/hicolor/scalable/apps/*.svg"
expect_file "usr/share/man/man1/corvane.1.gz"
expect_file "usr/share/man/man1/reader-sim.1.gz"
expect_file "usr/lib/*/reader-sim/libreader-sim-preload.so"
expect_file "usr/share/man/man1/corvanectl.1.gz"
expect_file "usr/bin/corvanectl"
expect_file "usr/share/bash-completion/completions/corvanectl"
grep -q "prefix=/usr$" "$(find "$root" -name pellix.pc)" || fail "pellix.pc does not name /usr"
# The metainfo finds its desktop entry, and the entry its icon.
appstreamcli validate-tree --no-net --strict "$root" >/dev/null || fail "appstreamcli validate-tree"
for entry in "$root"/usr/share/applications/*.desktop; do
    expect_file "usr/share/icons/hicolor/*/apps/$(sed -n 's/^Icon=//p' "$entry").*"
done

# The Python package, when built: architecture-independent, on the library's
# package, and importing from the unpacked root with the unpacked library.
python_deb=$(printf '%s\n' "${debs[@]}" | grep "/python3-corvane_" || true)
if [ -n "$python_deb" ]; then
    [ "$(dpkg-deb -f "$python_deb" Architecture)" = all ] || fail "python3-corvane is not Architecture: all"
    dpkg-deb -f "$python_deb" Depends | grep -q "libcorvane1 (= $version)" || fail "python3-corvane does not depend on libcorvane1"
    expect_file "usr/lib/python3/dist-packages/corvane/py.typed"
    imported=$(CORVANE_LIBRARY=$(find "$root" -name libcorvane.so.1 -print -quit) \
        PYTHONPATH=$root/usr/lib/python3/dist-packages /usr/bin/python3 -c 'import corvane; print(corvane.__version__)') ||
        fail "the unpacked Python package does not import"
    [ "$imported" = "$version" ] || fail "the unpacked Python package gives version $imported"
fi

cc -o "$work/load_libraries" "$here/load_libraries.c" -ldl
"$work/load_libraries" "$(find "$root" -name libpellix.so.1)" "$(find "$root" -name libtarrow.so.1)" ||
    fail "the unpacked libraries do not load"

# Each program that answers --help or --version in the build tree answers
# it unpacked too. No display, so no window can open.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20)
for unpacked in "$root"/usr/bin/*; do
    program=$(basename "$unpacked")
    built=$(find "$build_dir" -type f -name "$program" -perm -u+x -print -quit)
    for option in --help --version; do
        if [ -n "$built" ] && "${no_display[@]}" "$built" "$option" >/dev/null 2>&1; then
            "${no_display[@]}" "$unpacked" "$option" >/dev/null ||
                fail "the unpacked $program $option fails"
            echo "ok: unpacked $program $option"
        fi
    done
done

# Maintainer scripts: exit 0, and call udevadm only where udevd runs. A
# stand-in udevadm records the calls; the real one is never run.
mkdir "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/udevadm.calls" >"$work/bin/udevadm"
chmod +x "$work/bin/udevadm"
control=$work/control
dpkg-deb -e "$(printf '%s\n' "${debs[@]}" | grep -m1 "/${packages[0]}_")" "$control"
PATH=$work/bin:$PATH sh "$control/postinst" configure || fail "postinst configure"
PATH=$work/bin:$PATH sh "$control/postrm" remove || fail "postrm remove"
if [ -S /run/udev/control ]; then
    grep -q "trigger --subsystem-match=hidraw" "$work/udevadm.calls" || fail "no trigger with udevd running"
else
    [ ! -e "$work/udevadm.calls" ] || fail "udevadm called without udevd"
fi
echo "ok: ${packages[*]}"
