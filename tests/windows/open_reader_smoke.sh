#!/bin/sh
# A search through the real backend on a machine without the reader:
# open_reader_smoke.sh WINE_RUN WINE SMOKE_PROGRAM
# DevOpen walks the HID interfaces Wine offers (its virtual mouse and
# keyboard), probes each one, ends with the no-more-items error and
# returns -1.
set -eu
output=$("$@" | tr -d '\r')
count() {
    printf '%s\n' "$output" | LC_ALL=C grep -acF "$1" || true
}
printf '%s\n' "$output"
fail() {
    echo "FAILED: $1"
    exit 1
}
expect() {
    printf '%s\n' "$output" | LC_ALL=C grep -aqxF "$1" || fail "no line \"$1\""
}
# The HID class GUID as HidD_GetHidGuid gives it, in the trace's format.
expect "HID GUID: {4D1E55B2-F16F-11CF-88CB-001111000030}"
expect "DevInterfaceData.cbSize: 28"
expect "SetupDiEnumDeviceInterfaces failed Error returns: 0x103"
expect "find device over"
expect "CloseHandle"
# Every interface gets its detail record and a probe handle, through which
# its attributes and capabilities are read.
interfaces=$(count "now memberindex is")
[ "$interfaces" -ge 1 ] || fail "Wine offered no HID interface to walk"
[ "$(count "SetupDiGetDeviceInterfaceDetail is False")" -eq 0 ] || fail "a detail query failed"
[ "$(count "HidD_GetAttributes VID:")" -eq "$interfaces" ] || fail "an interface was not probed"
[ "$(count "Capabilities.FeatureReportByteLength")" -eq "$interfaces" ] ||
    fail "capabilities not read for every interface"
# The result comes last, after the search that ended without a reader.
[ "$(printf '%s\n' "$output" | tail -n 1)" = "DevOpen returned -1" ] ||
    fail "DevOpen did not return -1"
