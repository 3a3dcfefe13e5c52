#!/usr/bin/env bash
# corvanectl scan in a desktop session (run under xvfb-run): the layout of
# the X session comes before the system's files, and the card's line says
# where it came from; a session with several layouts types in the one it
# has active. The session types German (QWERTZ: Y and Z swapped).
#   corvanectl_scan_desktop.sh CORVANECTL READER_SIM
set -uo pipefail
corvanectl=$1 sim=$2
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no X display; run under xvfb-run"

# Scans one card typed as 04AZ9Y; it must read as German QWERTZ types it.
scan_types_german() {
    local out status
    out=$(timeout 60 "$sim" --type 04AZ9Y -- "$corvanectl" --json scan --count 1 --timeout 30)
    status=$?
    [ $status -eq 0 ] || fail "$1: scan ended with $status"
    python3 -c '
import json, sys
card = json.loads(sys.argv[1])
assert card["keys"] == "04AZ9Y" and card["text"] == "04AY9Z" and card["differs"] is True, card
assert card["layout"] == "German", card
assert card["layout_source"] == "the desktop session (X display %s)" % sys.argv[2], card
' "$out" "$DISPLAY" || fail "$1: scan printed $out"
}

setxkbmap -layout de || fail "setxkbmap could not give the X session a German layout"
scan_types_german "a German session"
echo "ok: the desktop session's layout, named as such"

# US first, German second and active (as after the layout switch key).
setxkbmap -layout us,de || fail "setxkbmap could not give the X session two layouts"
python3 -c '
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
use_core_keyboard = 0x100
sys.exit(0 if display and x11.XkbLockGroup(display, use_core_keyboard, 1) and x11.XSync(display, 0) >= 0 else 1)
' || fail "the session's second layout could not be made active"
scan_types_german "a session with German active"
echo "ok: the desktop session's active layout, not its first"
