#!/usr/bin/env bash
# reader-sim on the command line: its help, its refusals, and a report file
# that cannot be written.
set -uo pipefail
reader_sim=$1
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
for option in --readers --report --; do
    expect "--help explains $option" 0 out "^ *$option"
done

run --frobnicate -- true
expect "an unknown option" 2 err "usage: reader-sim"
run --readers 0 -- true
expect "no readers" 2 err "usage: reader-sim"
run --readers two -- true
expect "a count that is no number" 2 err "usage: reader-sim"
run --readers 1
expect "no program" 2 err "usage: reader-sim"

run --report "$work/no/such/folder/report" -- true
expect "an unwritable report" 1 err "$work/no/such/folder/report"
run --report "$work/report" -- true
expect "a report" 0 err "attached"
grep -q "^mode: " "$work/report" || { echo "FAIL: no report written"; fail=1; }
run -- sh -c 'exit 7'
expect "the program's status" 7 err "attached"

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
