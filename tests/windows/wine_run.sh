#!/bin/sh
# Runs a Windows program under Wine, headless, in a Wine prefix of its own
# that is removed afterwards, with the Wine server's socket folder (which
# goes into TMPDIR): wine_run.sh WINE PROGRAM [ARGUMENT...]
# The prefix is booted first, with a server that stays up until the end,
# so the program meets a started Wine with its devices in place (Wine's
# own HID mouse and keyboard), not one still starting them.
set -eu
wine=$1
shift
folder=$(mktemp -d "${TMPDIR:-/tmp}/wine-prefix.XXXXXX")
prefix=$folder/prefix
cleanup() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$folder"
}
trap cleanup EXIT
mkdir "$prefix" "$folder/tmp"
# No display, no debug channels, and no prompts to install Mono or Gecko.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$prefix" TMPDIR="$folder/tmp" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -p
"$wine" wineboot --init >/dev/null 2>&1
"$wine" "$@"
