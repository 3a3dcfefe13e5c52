#!/usr/bin/env bash
# Recordings made on the virtual reader replay through reader-sim --replay
# to the same output and exit status: corvanectl's commands (recorded with
# --record and with READER_RECORD), a reader pulled out midway, and every
# function of both shipped libraries (recorded through READER_RECORD in the
# loaded .so files). A recording replayed against another command is not
# answered, and reader-sim names the request and the recorded one.
#   recording_round_trip.sh READER_SIM CORVANECTL EVERY_PELLIX_CALL EVERY_TARROW_CALL
set -uo pipefail
reader_sim=$1
corvanectl=$2
every_pellix_call=$3
every_tarrow_call=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
unset READER_RECORD READER_RECORD_MASK_SERIAL

# round_trip NAME [reader-sim options --] PROGRAM ARGS: records with READER_RECORD,
# replays, and compares.
round_trip() {
    local name=$1
    shift
    local sim_options=()
    while [ "$1" != "--" ]; do sim_options+=("$1"); shift; done
    shift
    READER_RECORD="$work/$name.jsonl" "$reader_sim" "${sim_options[@]}" -- "$@" >"$work/$name.out" 2>"$work/$name.err"
    local recorded=$?
    "$reader_sim" --replay "$work/$name.jsonl" -- "$@" >"$work/$name.replayed" 2>"$work/$name.replayed-err"
    local replayed=$?
    if [ "$recorded" -ne "$replayed" ] || ! cmp -s "$work/$name.out" "$work/$name.replayed" ||
        grep -q "reader-sim: replay:" "$work/$name.replayed-err"; then
        echo "FAIL: $name: recorded status $recorded, replayed $replayed; output:"
        diff "$work/$name.out" "$work/$name.replayed"
        cat "$work/$name.replayed-err"
        fail=1
    fi
    echo "$recorded" >"$work/$name.status"
}

round_trip show -- "$corvanectl" show
round_trip show-json -- "$corvanectl" show --json
round_trip list -- "$corvanectl" list
round_trip set -- "$corvanectl" set --mode lf --prefix on --id-formats A,B13
round_trip data-read -- "$corvanectl" data read
round_trip pulled --unplug-after 1 -- "$corvanectl" show
[ "$(cat "$work/pulled.status")" = 5 ] || { echo "FAIL: a reader pulled midway is not status 5"; fail=1; }
round_trip pellix -- "$every_pellix_call"
round_trip tarrow -- "$every_tarrow_call"
for library in pellix tarrow; do
    [ "$(cat "$work/$library.status")" = 0 ] || { echo "FAIL: every $library call: status $(cat "$work/$library.status")"; fail=1; }
    grep -q "\"component\":\"lib$library\"" "$work/$library.jsonl" ||
        { echo "FAIL: the $library recording is not the library's"; fail=1; }
done
grep -q '"event":"send".*"bytes":"01 A5 11 14 30 31' "$work/tarrow.jsonl" ||
    { echo "FAIL: the tarrow recording lacks DevWriteData's request"; fail=1; }

# corvanectl --record writes the same recording.
"$reader_sim" -- "$corvanectl" --record "$work/option.jsonl" show >"$work/option.out" 2>/dev/null
"$reader_sim" --replay "$work/option.jsonl" -- "$corvanectl" show >"$work/option.replayed" 2>"$work/option.err"
status=$?
if [ "$status" -ne 0 ] || ! cmp -s "$work/option.out" "$work/option.replayed" || ! cmp -s "$work/option.out" "$work/show.out"; then
    echo "FAIL: corvanectl --record: replayed status $status"
    cat "$work/option.err"
    fail=1
fi

# A recorded scan still reads the reader's keyboard interface.
"$reader_sim" --type 0012345678 -- "$corvanectl" --record "$work/scan.jsonl" scan --count 1 >"$work/scan.out" 2>&1
status=$?
if [ "$status" -ne 0 ] || ! grep -q '^keys 0012345678 Enter' "$work/scan.out"; then
    echo "FAIL: corvanectl --record scan: status $status"
    cat "$work/scan.out"
    fail=1
fi

# Another command against show's recording: no answer, the mismatch named,
# reader-sim's own status.
"$reader_sim" --replay "$work/show.jsonl" -- "$corvanectl" set --mode lf >"$work/other.out" 2>"$work/other.err"
status=$?
expected="reader-sim: replay: reader 1 (serial VR0001) received send 01 A5 0A 01 01 0A 5A (33 bytes); the recording has send 01 A5 01 00 01 5A (33 bytes) at line 6 (transfer 1 of 12)"
if [ "$status" -ne 125 ] || ! grep -qxF "$expected" "$work/other.err"; then
    echo "FAIL: set --mode lf against show's recording: status $status (expected 125), the mismatch not named:"
    cat "$work/other.err"
    fail=1
fi

# Masked serials: none left in the file, the placeholder replayed as the serial.
"$reader_sim" -- "$corvanectl" --record "$work/masked.jsonl" --record-mask-serial list >/dev/null 2>&1
"$reader_sim" --replay "$work/masked.jsonl" -- "$corvanectl" list >"$work/masked.out" 2>&1
if grep -q VR0001 "$work/masked.jsonl" || ! grep -q "serial SERIAL-1" "$work/masked.out"; then
    echo "FAIL: --record-mask-serial left the serial or did not replay its placeholder"
    cat "$work/masked.out"
    fail=1
fi

# A file that is no recording is refused before the program runs.
echo "not a recording" >"$work/bad.jsonl"
"$reader_sim" --replay "$work/bad.jsonl" -- true 2>"$work/bad.err"
status=$?
if [ "$status" -ne 1 ] || [ "$(cat "$work/bad.err")" != "reader-sim: $work/bad.jsonl: line 1: not a JSON object of texts and numbers" ]; then
    echo "FAIL: a file that is no recording: status $status"
    cat "$work/bad.err"
    fail=1
fi
exit $fail
