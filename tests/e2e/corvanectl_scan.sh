#!/usr/bin/env bash
# corvanectl scan as a program, on a virtual reader that types cards: a card
# read under a layout whose digits differ, as JSON; and Ctrl-C, after which
# the reader's keyboard interface is free again (a second scan takes it and
# reads the next card).
#   corvanectl_scan.sh CORVANECTL READER_SIM
set -uo pipefail
corvanectl=$1 sim=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The machine's own layout settings stay out: no desktop session.
unset DISPLAY

out=$(timeout 60 "$sim" --type 0012345678 -- "$corvanectl" --json scan --layout fr --count 1 --timeout 30)
status=$?
[ $status -eq 0 ] || fail "scan --layout fr ended with $status"
python3 -c 'import json,sys; c=json.loads(sys.argv[1]); assert c["keys"]=="0012345678" and c["text"]=="\u00e0\u00e0&\u00e9\"\x27(-\u00e8_" and c["differs"] is True, c' "$out" ||
    fail "scan --layout fr printed $out"
echo "ok: a card under fr, as JSON"

# Cards by UID, tapped in turn with --type's, each typed in the format the
# reader holds when it is tapped: A at first, 10H once set.
out=$(timeout 60 "$sim" --card id:0012345678 --type 0099 --card id:0012345678 -- bash -c '
    corvanectl=$1
    "$corvanectl" --json scan --layout us --count 1 --timeout 30 &&
    "$corvanectl" --json scan --layout us --count 1 --timeout 30 &&
    "$corvanectl" set --id-formats 10H >/dev/null &&
    "$corvanectl" --json scan --layout us --count 1 --timeout 30' bash "$corvanectl")
status=$?
[ $status -eq 0 ] || fail "scans of cards by UID ended with $status: $out"
python3 -c 'import json,sys; keys=[json.loads(l)["keys"] for l in sys.argv[1].splitlines()]; assert keys==["0305419896","0099","7856341200"], keys' "$out" ||
    fail "cards by UID were typed as $out"
echo "ok: cards by UID in the format the reader holds"

# The pace of the virtual reader's keys, measured by their time stamps: 10
# keys and Enter, 60 ms apart (slow), or 4 ms apart with 200 ms after every
# third key (uneven).
for pace in "slow 600 60 True False" "uneven 628 200 False True"; do
    set -- $pace
    out=$(timeout 60 "$sim" --pace "$1" --type 0012345678 -- "$corvanectl" --json scan --layout us --count 1 --timeout 30)
    python3 -c 'import json,sys; c=json.loads(sys.argv[1]); want=(10, float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]=="True", sys.argv[5]=="True"); got=(c["key_count"], c["typing_ms"], c["longest_gap_ms"], c["slow"], c["uneven"]); assert got==want, (got, want)' "$out" "$2" "$3" "$4" "$5" ||
        fail "a card typed at the $1 pace was scanned as $out"
done
echo "ok: the timing of cards typed slowly and unevenly"

# Job control, so that the scan in the background takes SIGINT as from a
# terminal rather than ignoring it.
timeout 60 "$sim" --type 0011 --type 0022 -- bash -c '
    set -m
    corvanectl=$1 work=$2
    "$corvanectl" scan --layout us > "$work/first.out" 2> "$work/first.err" &
    first=$!
    # It says so once it holds the keyboard interface; a bounded wait.
    for _ in $(seq 1000); do
        grep -q "^Scanning" "$work/first.err" && break
        sleep 0.01
    done
    kill -INT $first
    wait $first
    echo $? > "$work/first.status"
    "$corvanectl" scan --layout us --count 1 --timeout 20 > "$work/second.out" 2> "$work/second.err"
    echo $? > "$work/second.status"
' bash "$corvanectl" "$work"
[ "$(cat "$work/first.status")" = 0 ] || fail "the interrupted scan ended with $(cat "$work/first.status"): $(cat "$work/first.err")"
grep -q "keys 0011 Enter" "$work/first.out" || fail "the first scan printed $(cat "$work/first.out")"
[ "$(cat "$work/second.status")" = 0 ] ||
    fail "a scan after Ctrl-C ended with $(cat "$work/second.status"): $(cat "$work/second.err")"
grep -q "keys 0022 Enter" "$work/second.out" || fail "the second scan printed $(cat "$work/second.out")"
echo "ok: Ctrl-C lets the keyboard interface go"
