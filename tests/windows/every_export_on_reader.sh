#!/usr/bin/env bash
# Every export of pellix.dll and tarrow.dll, called by call_every_export.exe
# under Wine on a virtual reader through the real backend: what each call
# hands back, the exact request the reader received for it, and what the
# reader holds at the end.
#   every_export_on_reader.sh EXPORTS_DIR PROGRAM WORK RUNNER WINE READER_SIM WAIT_FOR_READER
set -uo pipefail
exports_dir=$1
shift
. "$(dirname "$0")/on_reader_under_wine.sh"

# The line the program prints for a call | the request the reader received
# for it, before the zero padding, where the call sends one. Written out
# from the reader's frame (id 01, A5, code, length, payload, XOR of code,
# length and payload, 5A), not taken from the libraries.
calls_and_requests='
pellix fnQuillon: -> 42
pellix nQuillon: -> 0
pellix CQuillon::CQuillon(): complete object -> constructed
pellix CQuillon::CQuillon(): base object -> constructed
pellix CQuillon::operator=(CQuillon const&): -> *this
pellix DevOpen: -> 0
pellix DevGetVersion: -> 0, 8: 56 52 2D 31 2E 30 2E 30      | 01 A5 01 00 01 5A
pellix DevSetICFormat: 01 07 -> 0                           | 01 A5 02 02 01 07 06 5A
pellix DevGetICFormat: -> 0, 2: 01 07                       | 01 A5 03 00 03 5A
pellix DevSetICFormat2: 01 04 -> 0                          | 01 A5 04 02 01 04 03 5A
pellix DevGetICFormat2: -> 0, 2: 01 04                      | 01 A5 05 00 05 5A
pellix DevSetIDFormat: 01 02 03 04 05 06 07 08 09 -> 0      | 01 A5 08 09 01 02 03 04 05 06 07 08 09 00 5A
pellix DevGetIDFormat: -> 0, 9: 01 02 03 04 05 06 07 08 09  | 01 A5 09 00 09 5A
pellix DevSetEnter: 01 -> 0                                 | 01 A5 06 01 01 06 5A
pellix DevGetEnter: -> 0, 01                                | 01 A5 07 00 07 5A
pellix DevSetMode: 01 -> 0                                  | 01 A5 0A 01 01 0A 5A
pellix DevGetMode: -> 0, 01                                 | 01 A5 0B 00 0B 5A
pellix DevSetFeature: 01 A5 0B 00 0B 5A -> 0                | 01 A5 0B 00 0B 5A
pellix DevGetFeature: -> 0, 01 A5 8B 01 01 8B 5A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
pellix DevClose: -> done
pellix DevGetMode: -> -1, EE
tarrow fnQuillon: -> 42
tarrow nQuillon: -> 0
tarrow CQuillon::CQuillon(): complete object -> constructed
tarrow CQuillon::CQuillon(): base object -> constructed
tarrow CQuillon::operator=(CQuillon const&): -> *this
tarrow DevOpen: -> 0
tarrow DevSetFeature: 01 A5 24 00 24 5A -> 0                | 01 A5 24 00 24 5A
tarrow DevGetFeature: -> 0
tarrow DevClose: -> done
tarrow DevSetFeature: 01 A5 24 00 24 5A -> -1
tarrow DevGetVersion: -> 0, 8: 56 52 2D 31 2E 30 2E 30      | 01 A5 00 00 00 5A
tarrow DevSetIDFormat: 05 -> 0                              | 01 A5 01 01 05 05 5A
tarrow DevGetIDFormat: -> 0, 05                             | 01 A5 02 00 02 5A
tarrow DevSetICFormat: 02 -> 0                              | 01 A5 03 01 02 00 5A
tarrow DevGetICFormat: -> 0, 02                             | 01 A5 04 00 04 5A
tarrow DevSetICFormat2: 03 -> 0                             | 01 A5 05 01 03 07 5A
tarrow DevGetICFormat2: -> 0, 03                            | 01 A5 06 00 06 5A
tarrow DevSetEndFormat: 01 -> 0                             | 01 A5 21 01 01 21 5A
tarrow DevSetMode: 02 -> 0                                  | 01 A5 23 01 02 20 5A
tarrow DevGetMode: -> 0, 02                                 | 01 A5 24 00 24 5A
tarrow DevWriteData: 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 -> 0 | 01 A5 11 14 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 11 5A
tarrow DevReadData: -> 0, 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 | 01 A5 12 00 12 5A
'
# What the reader holds after the calls: the LF library wrote last.
settings='id-formats: 05
ic-formats: 02
ic2-formats: 03
enter: 1
mode: 2
end-format: 1
block: 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14'

expected_calls=$(printf '%s\n' "$calls_and_requests" | sed -n 's/ *|.*//; /./p')
mapfile -t requests < <(printf '%s\n' "$calls_and_requests" | sed -n 's/.*| *//p')

run_on_reader
expect_same "the calls" "$expected_calls" "$(calls)"
expect_same "the requests the reader received" "$(padded_requests "${requests[@]}")" \
    "$(grep '^request:' "$work/report")"
expect_same "the reader's settings" "$settings" "$(grep -v '^request:' "$work/report")"

# The table above covers every export of both DLLs.
for library in pellix tarrow; do
    while read -r name; do
        # A here-string, not a pipe: grep -q ends at its first match, and
        # under pipefail the writer it leaves would fail the check.
        grep -qF "$library $name:" <<<"$expected_calls" ||
            fail "$library's export $name is not called"
    done < <(grep -v '^#' "$exports_dir/$library.exports")
done
finish
