#!/usr/bin/env bash
# Both DLLs record through the Windows backend under Wine: every export
# called by call_every_export.exe on a virtual reader with READER_RECORD
# set writes one recording (host windows, both libraries). Replayed on
# Linux by reader-sim --replay, the same program gets the same answers:
# the same output, every request as recorded.
#   recording_on_reader.sh PROGRAM WORK RUNNER WINE READER_SIM WAIT_FOR_READER
set -uo pipefail
program=$1
work=$2
runner=$3
wine=$4
reader_sim=$5
wait_for_reader=$6
rm -rf "$work"
mkdir -p "$work"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail=0

# Wine gives Windows programs the Unix root as drive Z:.
status=0
READER_RECORD="Z:$work/windows.jsonl" "$runner" "$wine" "$reader_sim" "$wait_for_reader" "$work/wine" "$program" \
    >"$work/recorded" 2>"$work/recorded-errors" || status=$?
[ "$status" -eq 77 ] && { cat "$work/recorded"; exit 77; }
if [ "$status" -ne 0 ] || [ ! -s "$work/windows.jsonl" ]; then
    echo "FAILED: the recorded run: status $status, recording:"
    cat "$work/recorded-errors" "$work/windows.jsonl"
    exit 1
fi
for expected in '"component":"libpellix","host":"windows"' '"component":"libtarrow","host":"windows"' \
    '"event":"send","reader":"libpellix/[0-9]*","length":33,"bytes":"01 A5 01 00 01 5A"' \
    '"event":"send","reader":"libtarrow/[0-9]*","length":33,"bytes":"01 A5 12 00 12 5A"'; do
    grep -q "$expected" "$work/windows.jsonl" || { echo "FAILED: the recording lacks $expected"; fail=1; }
done
path_size_line=$(printf '\xc9\xea\xc7\xeb\xc4\xda\xb4\xe6')
without_path_sizes() {
    LC_ALL=C grep -a -v -F "$path_size_line" "$1"
}

status=0
"$runner" "$wine" "$reader_sim" "$wait_for_reader" "$work/wine" "$program" --replay "$work/windows.jsonl" \
    >"$work/replayed" 2>"$work/replayed-errors" || status=$?
if [ "$status" -ne 0 ] || grep -q "reader-sim: replay:" "$work/replayed-errors" ||
    ! cmp -s <(without_path_sizes "$work/recorded") <(without_path_sizes "$work/replayed"); then
    echo "FAILED: the Windows recording replayed on Linux: status $status"
    diff <(without_path_sizes "$work/recorded") <(without_path_sizes "$work/replayed")
    cat "$work/replayed-errors"
    fail=1
fi
exit $fail
