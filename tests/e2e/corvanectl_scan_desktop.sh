#!/usr/bin/env bash
# corvanectl scan in a desktop session (run under xvfb-run): the layout of
# the X session comes before the system's files, and the card's line says
# where it came from. The session types German (QWERTZ: Y and Z swapped).
#   corvanectl_scan_desktop.sh CORVANECTL READER_SIM
set -uo pipefail
corvanectl=$1 sim=$2
fail() { echo "FAIL: $*"; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no X display; run under xvfb-run"
setxkbmap -layout de || fail "setxkbmap could not give the X session a German layout"

out=$(timeout 60 "$sim" --type 04AZ9Y -- "$corvanectl" --json scan --count 1 --timeout 30)
status=$?
[ $status -eq 0 ] || fail "scan ended with $status"
python3 -c '
import json, sys
card = json.loads(sys.argv[1])
assert card["keys"] == "04AZ9Y" and card["text"] == "04AY9Z" and card["differs"] is True, card
assert card["layout_source"] == "the desktop session (X display %s)" % sys.argv[2], card
' "$out" "$DISPLAY" || fail "scan in a German session printed $out"
echo "ok: the desktop session's layout, named as such"
