#!/bin/sh
# Runs a Windows program under Wine, headless, in a Wine prefix of its own
# that is removed afterwards: wine_run.sh WINE PROGRAM [ARGUMENT...]
set -eu
wine=$1
shift
prefix=$(mktemp -d "${TMPDIR:-/tmp}/wine-prefix.XXXXXX")
cleanup() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
# No display, no debug channels, and no prompts to install Mono or Gecko.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" "$@"
