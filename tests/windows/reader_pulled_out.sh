#!/usr/bin/env bash
# A reader pulled out midway under Wine (reader-sim --unplug-after 2): the
# LF library's command that meets it gone, and the reader library's next
# command on the connection it holds, fail with -1 at once; nothing more
# reaches the reader.
#   reader_pulled_out.sh PROGRAM WORK RUNNER WINE READER_SIM WAIT_FOR_READER
set -uo pipefail
. "$(dirname "$0")/on_reader_under_wine.sh"

run_on_reader --unplug-after 2
expect_same "the calls" "pellix DevOpen: -> 0
pellix DevSetMode: 01 -> 0
tarrow DevSetMode: 02 -> 0
tarrow DevGetMode: -> -1, EE
pellix DevGetMode: -> -1, EE
pellix DevClose: -> done" "$(calls)"
expect_same "the requests the reader received" \
    "$(padded_requests "01 A5 0A 01 01 0A 5A" "01 A5 23 01 02 20 5A")" \
    "$(grep '^request:' "$work/report")"
# The reader library says why its command failed: the transfer's error
# code, which is never 0 for a transfer that failed.
# (grep reads the whole output: grep -q would leave tr writing into a closed
# pipe, which pipefail counts as a failure.)
tr -d '\r' <"$work/output" | grep -aE '^DevSetFeature Error Code :[1-9][0-9]*$' >/dev/null ||
    fail "the reader library's trace has no error code for the failed transfer"
finish
