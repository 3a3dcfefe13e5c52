#!/bin/sh
# Runs a Windows program under Wine on a machine with a virtual reader:
#
#   wine_reader_run.sh WINE READER_SIM WAIT_FOR_READER FOLDER PROGRAM [READER_SIM_OPTION...]
#
# reader-sim puts the reader on a umockdev test bed as a hidraw node; Wine's
# HID bus takes it as it takes a real one, and SetupAPI and HID.DLL offer it
# to the program. WINE is Wine's loader for the program's bitness (wine64,
# or the 32-bit wine); the prefix is a 64-bit one either way, with Wine's
# drivers in 64-bit processes. FOLDER is made afresh for a headless Wine
# prefix and Wine's temporary files, and removed afterwards with every Wine
# process of the prefix. Exits with the program's status; 77 (skipped) when
# WINE or READER_SIM is missing.
set -eu
wine=$1
reader_sim=$2
wait_for_reader=$3
folder=$4
program=$5
shift 5
if [ ! -x "$wine" ]; then
    echo "SKIPPED: no Wine loader for this build's programs (\"$wine\"): 32-bit programs" \
         "need Debian's wine32:i386 (scripts/setup test installs it)"
    exit 77
fi
if [ ! -x "$reader_sim" ]; then
    echo "SKIPPED: no reader-sim at \"$reader_sim\": build the default preset first" \
         "(scripts/test does) and configure this build with -DREADER_SIM=build/sim/reader-sim"
    exit 77
fi
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver

# No display, no debug channels, no prompts to install Mono or Gecko, no
# menu entries.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$folder/prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# Wine's commands, with its server's socket folder in FOLDER (it goes into
# TMPDIR). reader-sim keeps the usual TMPDIR: umockdev's sockets there must
# have short paths.
wine_tmpdir=$folder/tmp
in_wine() {
    TMPDIR=$wine_tmpdir "$@"
}
cleanup() {
    in_wine timeout 30 "$wineserver" -k 2>/dev/null || true
    rm -rf "$folder"
}
trap cleanup EXIT
rm -rf "$folder"
mkdir -p "$WINEPREFIX" "$wine_tmpdir"

# The prefix, and its HID bus without SDL's: Wine's udev bus is the one
# that offers hidraw nodes, and depending on Wine's version a working SDL
# bus keeps it from starting or from taking some nodes. The bus reads the
# value when it starts, which it does again on the machine with the reader.
if ! in_wine timeout -k 5 120 "$wine" wineboot --init >"$folder/setup.log" 2>&1 ||
   ! in_wine timeout -k 5 30 "$wine" reg add 'HKLM\System\CurrentControlSet\Services\winebus' \
       /v 'Enable SDL' /t REG_DWORD /d 0 /f >>"$folder/setup.log" 2>&1; then
    echo "cannot set up the Wine prefix:"
    cat "$folder/setup.log"
    exit 1
fi
in_wine "$wineserver" -k || true
in_wine timeout 30 "$wineserver" -w || true

# On the machine with the reader, the Wine server stays up from the wait
# for the reader to the end of the program, and goes with every process of
# the prefix before the test bed does. 32-bit Wine processes cannot load
# umockdev's 64-bit preload and say so on standard error; they need none,
# as Wine's HID bus runs in its 64-bit driver process.
timeout -k 5 120 "$reader_sim" "$@" -- sh -c '
    wineserver=$1 wine=$2 wait_for_reader=$3 program=$4
    export TMPDIR=$5
    "$wineserver" -p
    if ! "$wine" "$wait_for_reader"; then
        "$wineserver" -k
        exit 1
    fi
    status=0
    "$wine" "$program" || status=$?
    "$wineserver" -k
    exit $status' sh "$wineserver" "$wine" "$wait_for_reader" "$program" "$wine_tmpdir"
