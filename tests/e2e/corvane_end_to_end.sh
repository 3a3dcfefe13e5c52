#!/usr/bin/env bash
# The real program with the real libraries against a virtual reader: a
# technician's clicks on an X server (run under xvfb-run), then what the
# reader received and holds.
set -euo pipefail
corvane=$1
reader_sim=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=SCRIPTDIR/window_driving.sh
. "$(dirname "$0")/window_driving.sh"

"$reader_sim" --report "$work/report" -- "$corvane" >"$work/out" 2>&1 &
sim=$!

find_window
# A box's indicator sits 7 pixels into it.
click $((8 + 11 + 7)) $((-2 + 24 + 7))    # "A"
click $((6 + 13 + 7)) $((83 + 19 + 7))    # "MFD"
click $((8 + 82 + 7)) $((-2 + 49 + 7))    # "V"
click $((6 + 125 + 7)) $((83 + 19 + 7))   # "MFL"
click $((466 + 62)) $((373 + 17))         # "Set ID/IC(4UID)"
sleep 1
click $((6 + 12 + 7)) $((253 + 46 + 7))   # "Single HF Frequency Mode"
click $((6 + 181 + 30)) $((253 + 51 + 15)) # "Set Mode"
sleep 2
click "$SET_PREFIX_X" "$SET_PREFIX_Y"      # "Set Prefix"
sleep 1

pkill -TERM -P "$sim" || true
wait "$sim" || true

fail=0
expect() {
    if ! grep -q -- "$1" "$work/report"; then
        echo "missing from the reader: $1"
        fail=1
    fi
}
expect "request: 01 A5 02 02 01 07 06 5A 00"
expect "request: 01 A5 08 02 01 03 08 5A 00"
expect "request: 01 A5 0A 01 02 09 5A 00"
expect "request: 01 A5 06 01 01 06 5A 00"
expect "ic-formats: 01 07"
expect "id-formats: 01 03"
expect "mode: 2"
expect "enter: 1"
if [ "$fail" -ne 0 ]; then
    cat "$work/report" "$work/out"
    exit 1
fi
echo "the reader received and holds what the window sent"
