#!/usr/bin/env bash
# DevOpen of pellix.dll through SetupAPI and HID.DLL under Wine, on a
# virtual reader: the search reaches the reader, reads its attributes and
# capabilities, opens it and says it found it; the library's trace lines
# byte for byte (GBK words and "\r\n" line ends as the library writes them).
#   reader_found_trace.sh PROGRAM WORK RUNNER WINE READER_SIM WAIT_FOR_READER
set -uo pipefail
. "$(dirname "$0")/on_reader_under_wine.sh"

run_on_reader

# The trace from the reader's interface on: its place among Wine's HID
# interfaces and the size of its detail record depend on Wine, and read
# here as N and SIZE.
memory_requested=$'\xC9\xEA\xC7\xEB\xC4\xDA\xB4\xE6\xA3\xBA'   # "申请内存："
reopened=$'\xD6\xD8\xD0\xC2\xB7\xC3\xCE\xCA\xB4\xF2\xBF\xAA\xC9\xE8\xB1\xB8\xB3\xC9\xB9\xA6'  # "重新访问打开设备成功"
found=$'\xC9\xE8\xB1\xB8\xD2\xD1\xBE\xAD\xD5\xD2\xB5\xBD'   # "设备已经找到"
expected=$(printf '%s\r\n' \
    "now memberindex is N" \
    "$memory_requested SIZE " \
    "HidD_GetAttributes VID:0xffff" \
    "HidD_GetAttributes PID:0x35" \
    "HidD_GetAttributes VersionNumber:0x100" \
    "Capabilities.OutputReportByteLength :0" \
    "Capabilities.InputReportByteLength :0" \
    "Capabilities.FeatureReportByteLength :33" \
    "$reopened" \
    "" \
    "$found" \
    "CloseHandle"; printf 'DevOpen returned 0\n')
actual=$(LC_ALL=C sed -E \
        -e 's/^now memberindex is [0-9]+\r$/now memberindex is N\r/' \
        -e "s/^($memory_requested) [0-9]+ \r\$/\1 SIZE \r/" "$work/output" |
    LC_ALL=C sed -n '/^now memberindex is N\r$/h; /^now memberindex is N\r$/!H; ${x; p}')
if [ "$actual" != "$expected" ]; then
    fail "the trace from the reader's interface on differs (- expected, + actual; \\r and GBK bytes shown escaped):"
    diff -u <(printf '%s\n' "$expected" | LC_ALL=C sed -n 'l 0') \
        <(printf '%s\n' "$actual" | LC_ALL=C sed -n 'l 0') | tail -n +3
fi
# The search starts as every search does.
head -n 1 "$work/output" | cmp -s - <(printf 'HID GUID: {4D1E55B2-F16F-11CF-88CB-001111000030}\r\n') ||
    fail "the trace does not start with the HID class GUID"
finish
