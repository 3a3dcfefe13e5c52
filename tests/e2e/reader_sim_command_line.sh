#!/usr/bin/env bash
# reader-sim on the command line: its help, its refusals, a report file
# that cannot be written, a reader pulled out midway (with corvanectl
# as the program that talks to it), and the guard of umockdev's table that
# its program runs with (the build tree's preload, named by the third
# argument).
set -uo pipefail
reader_sim=$1
corvanectl=$2
guard_preload=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

run() {
    "$reader_sim" "$@" >"$work/out" 2>"$work/err"
    status=$?
}
expect() {  # description, expected status, file, text it must hold
    if [ "$status" -ne "$2" ] || ! grep -q -- "$4" "$work/$3"; then
        echo "FAIL: $1: status $status (expected $2), $3 lacks \"$4\""
        cat "$work/out" "$work/err"
        fail=1
    fi
}

run --help
expect "--help" 0 out "usage: reader-sim"
for option in --readers --control --report --unplug-after --; do
    expect "--help explains $option" 0 out "^ *$option"
done

# A usage error is status 2 with the error and one line pointing to --help,
# not the whole help.
expect_usage_error() {  # description, the error's line
    local pointer="Run 'reader-sim --help' for its options."
    if [ "$status" -ne 2 ] || [ "$(cat "$work/err")" != "reader-sim: $2"$'\n'"$pointer" ]; then
        echo "FAIL: $1: status $status (expected 2), standard error is not the error and the pointer to --help:"
        echo "  expected: reader-sim: $2"
        cat "$work/err"
        fail=1
    fi
}
run --frobnicate -- true
expect_usage_error "an unknown option" "unknown option: --frobnicate"
run --readers 0 -- true
expect_usage_error "no readers" "--readers 0 needs --control"
run --readers two -- true
expect_usage_error "a count that is no number" "--readers takes a number from 1 to 64 (0 with --control), not two"
run --readers 1
expect_usage_error "no program" "no program to run"
run --readers
expect_usage_error "an option without its value" "--readers needs a value"
for count in -1 two; do
    run --unplug-after "$count" -- true
    expect_usage_error "--unplug-after \"$count\"" "--unplug-after takes a number of requests, not $count"
done
# An empty value is named so; control characters are shown, never sent to
# the terminal.
run --unplug-after "" -- true
expect_usage_error "--unplug-after \"\"" "--unplug-after takes a number of requests, not an empty text"
run --type "" -- true
expect_usage_error "--type \"\"" "--type takes a card of digits and letters, not an empty text"
run --type $'12\e]0;x' -- true
expect_usage_error "--type with an escape" '--type takes a card of digits and letters, not 12\x1B]0;x'
run --card ic4:04A1B2 -- true
expect_usage_error "--card with a short UID" "--card takes id:, ic4: or ic7: and the UID's 10, 8 or 14 hex digits, not ic4:04A1B2"
run --pace fast -- true
expect_usage_error "--pace with an unknown word" "--pace takes steady, slow or uneven, not fast"
run $'--\e[2J' -- true
expect_usage_error "an unknown option with an escape" 'unknown option: --\x1B[2J'
run --readers 2 $'ls\e[2J'
expect_usage_error "a program with an escape without --" \
    'ls\x1B[2J is no option; put -- before the program to run: reader-sim --readers 2 -- ls\x1B[2J'
# A program given without -- is told where -- goes.
run --readers 2 corvanectl list
expect_usage_error "a program without --" \
    "corvanectl is no option; put -- before the program to run: reader-sim --readers 2 -- corvanectl list"

run --help
for command in plug pull list help; do
    expect "--help names the control command $command" 0 out "^ *$command"
done
run --control "" -- true
expect_usage_error "an empty control path" "--control needs the path of a FIFO, not an empty text"
: >"$work/not-a-fifo"
run --control "$work/not-a-fifo" -- true
expect "a control path that is no FIFO" 1 err "$work/not-a-fifo exists and is no FIFO"
run --readers 0 --control "$work/fifo" -- sh -c 'echo list >"$1"; sleep 0.5' sh "$work/fifo"
expect "no reader at the start, with --control" 0 err "^reader-sim: no reader plugged in"
[ ! -e "$work/fifo" ] || { echo "FAIL: the control FIFO left behind"; fail=1; }
mkfifo "$work/own-fifo"
run --control "$work/own-fifo" -- true
[ -p "$work/own-fifo" ] || { echo "FAIL: a FIFO reader-sim did not make was removed"; fail=1; }
run --readers 2 -- "$corvanectl" list
expect "serial numbers by default" 0 out "^2  /dev/hidraw1  serial VR0002 "

# The program runs with the guard ahead of umockdev's preload, and ahead of
# what its caller preloads, so that the guard's open() and close() are the
# ones the program calls.
for caller_preload in "" libm.so.6; do
    expected="$guard_preload:libumockdev-preload.so.0${caller_preload:+:$caller_preload}"
    LD_PRELOAD=$caller_preload "$reader_sim" -- sh -c 'printf "%s\n" "$LD_PRELOAD"' >"$work/out" 2>"$work/err"
    if [ "$(cat "$work/out")" != "$expected" ]; then
        echo "FAIL: the program's LD_PRELOAD, with \"$caller_preload\" preloaded by its caller:"
        echo "  expected: $expected"
        echo "  got:      $(cat "$work/out")"
        cat "$work/err"
        fail=1
    fi
done

# A child the program forks while it holds one of umockdev's locks can take
# the lock: the guard, loaded ahead of umockdev's preload, finds the locks
# and unlocks them in the child (umockdev 0.17 leaves them held there).
"$reader_sim" -- python3 -c '
import ctypes, os
process = ctypes.CDLL(None)
for name in ("trap_path_lock", "ioctl_lock"):
    lock = ctypes.byref(ctypes.c_char.in_dll(process, name))
    process.pthread_mutex_lock(lock)
    child = os.fork()
    if child == 0:
        os._exit(process.pthread_mutex_trylock(lock))
    process.pthread_mutex_unlock(lock)
    status = os.waitpid(child, 0)[1]
    print(name, "taken" if status == 0 else "held, status %d" % status)' >"$work/out" 2>"$work/err"
if [ "$(cat "$work/out")" != $'trap_path_lock taken\nioctl_lock taken' ]; then
    echo "FAIL: a child forked while the program held umockdev's locks:"
    cat "$work/out" "$work/err"
    fail=1
fi

# corvanectl --all opens the 16 readers' nodes on 16 threads at once.
# Without the guard, umockdev's preload could lose a node's entry in its
# table and that reader failed with "Inappropriate ioctl for device". A
# race, so the check is bounded to a few runs of half a second: a good
# build passes whatever the schedule, while the fault shows in some runs
# only (mostly on a loaded machine), so these runs catch it now and then.
# The LD_PRELOAD check above is the one that always fails without the guard.
for attempt in 1 2 3 4 5; do
    "$reader_sim" --readers 16 -- "$corvanectl" --all --json set --mode lf >"$work/out" 2>"$work/err"
    status=$?
    if [ "$status" -ne 0 ] || ! python3 -c '
import json, sys
results = json.load(open(sys.argv[1]))
configured = sorted(r["serial"] for r in results
                    if r["ok"] and r["result"] == {"configured": True, "verified": True})
assert configured == ["VR%04d" % n for n in range(1, 17)], results' "$work/out"; then
        echo "FAIL: --readers 16, corvanectl --all set, run $attempt: status $status, not all 16 configured"
        cat "$work/out" "$work/err"
        fail=1
        break
    fi
done

run --report "$work/no/such/folder/report" -- true
expect "an unwritable report" 1 err "$work/no/such/folder/report"
run --report "$work/report" -- true
expect "a report" 0 err "attached"
grep -q "^mode: " "$work/report" || { echo "FAIL: no report written"; fail=1; }
run -- sh -c 'exit 7'
expect "the program's status" 7 err "attached"

# --unplug-after N: the first N requests are answered; the next one, and
# everything after it, meets a reader that is gone, and the reader has left
# the machine. corvanectl sets the prefix, then the mode.
unplug_run() {  # N, further reader-sim options
    local n=$1
    shift
    rm -f "$work/report"
    "$reader_sim" --unplug-after "$n" --report "$work/report" "$@" -- sh -c '
        "$1" --reader 1 set --prefix on --mode hf 2>"$2/set-errors"; echo "set: $?"
        "$1" list' sh "$corvanectl" "$work" >"$work/out" 2>"$work/err"
    status=$?
}
request_count() {
    grep -c "^request:" "$work/report"
}
unplug_run 1
expect "--unplug-after 1: the reader went away during the second request" 0 out "^set: 5$"
grep -q "went away while setting the mode" "$work/set-errors" ||
    { echo "FAIL: --unplug-after 1: corvanectl did not say the reader went away"; cat "$work/set-errors"; fail=1; }
[ "$(request_count)" -eq 1 ] && grep -q "^request: 01 A5 06 01 01 06 5A 00" "$work/report" ||
    { echo "FAIL: --unplug-after 1: not exactly the first request received"; cat "$work/report"; fail=1; }
expect "--unplug-after 1: the reader left the machine" 0 out "No reader attached"
unplug_run 0
expect "--unplug-after 0: the first request meets no reader" 0 out "^set: 5$"
[ "$(request_count)" -eq 0 ] || { echo "FAIL: --unplug-after 0: a request was received"; fail=1; }
# Only the first reader is pulled out.
unplug_run 0 --readers 2
expect "--unplug-after 0 with two readers: the second stays" 0 out "^1  /dev/hidraw1 "
# The reader stays until a request arrives after the N: setting both takes
# four (each setting is read back).
unplug_run 4
expect "--unplug-after 4: the four requests of the setting answered" 0 out "^set: 0$"
expect "--unplug-after 4: the reader still there" 0 out "^1  /dev/hidraw0 "

# Started with SIGCHLD ignored (as some service managers start programs),
# it still waits for the program and passes on its status.
timeout 20 env --ignore-signal=CHLD "$reader_sim" -- sh -c 'exit 7' >"$work/out" 2>"$work/err"
status=$?
expect "SIGCHLD ignored by its parent" 7 err "attached"

# Ctrl-C reaches the whole foreground group: the program ends on it, and
# reader-sim waits for it, writes the report and passes on the signal.
# Job control gives the job a process group of its own, with SIGINT not
# ignored as it is for background commands of a script.
rm -f "$work/report" "$work/started"
set -m
"$reader_sim" --report "$work/report" -- \
    sh -c 'touch "$1"; exec sleep 30' sh "$work/started" >"$work/out" 2>"$work/err" &
group=$!
set +m
for _ in $(seq 200); do [ -e "$work/started" ] && break; sleep 0.05; done
kill -INT -- -"$group"
wait "$group"
status=$?
expect "Ctrl-C while the program runs" 130 err "attached"
grep -q "^mode: " "$work/report" || { echo "FAIL: Ctrl-C: no report written"; fail=1; }

exit "$fail"
