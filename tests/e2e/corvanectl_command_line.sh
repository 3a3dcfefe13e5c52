#!/usr/bin/env bash
# The corvanectl program itself: its exit statuses through main(), a
# command on virtual readers, and Ctrl-C ending the station with a summary.
#   corvanectl_command_line.sh CORVANECTL READER_SIM
set -uo pipefail
corvanectl=$1
reader_sim=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
expect_status() {  # expected status, then the command
    local expected=$1; shift
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    if [ "$got" -ne "$expected" ]; then
        echo "FAIL: $* exited $got, not $expected"; cat "$work/out" "$work/err"; status=1
    else
        echo "ok: $* -> $expected"
    fi
}
expect_status 0 "$corvanectl" --help
grep -q "6  several readers and none chosen" "$work/out" || { echo "FAIL: --help without exit statuses"; status=1; }
expect_status 0 "$corvanectl" --version
expect_status 1 "$corvanectl" frobnicate
expect_status 1 "$corvanectl" set --mode sideways
expect_status 0 "$reader_sim" -- "$corvanectl" set --mode hf --prefix on
expect_status 6 "$reader_sim" --readers 2 -- "$corvanectl" show
expect_status 0 "$reader_sim" --readers 2 -- "$corvanectl" --reader 2 show --json
grep -q '"mode": "dual"' "$work/out" || { echo "FAIL: show --json: $(cat "$work/out")"; status=1; }

# The station ends on SIGINT with its summary and status 0.
echo '{"mode": "lf"}' >"$work/profile.json"
timeout --preserve-status -s INT 1 "$corvanectl" apply "$work/profile.json" --watch >"$work/out" 2>"$work/err"
got=$?
if [ "$got" -ne 0 ] || ! grep -q "Readers configured: 0, failed: 0" "$work/out"; then
    echo "FAIL: the station ended with $got: $(cat "$work/out" "$work/err")"; status=1
else
    echo "ok: Ctrl-C ends the station with its summary"
fi
# Any other command ends at once on Ctrl-C (status 130), not when done.
"$reader_sim" --readers 2 -- bash -c 'set -m; "$1" --all show --lf >/dev/null 2>&1 & pid=$!
    sleep 0.3; kill -INT $pid; wait $pid' _ "$corvanectl"
got=$?
if [ "$got" -ne 130 ]; then
    echo "FAIL: Ctrl-C during --all show --lf: exit $got, not 130"; status=1
else
    echo "ok: Ctrl-C ends an ordinary command"
fi
# set takes Ctrl-C itself: the setting in flight is finished, the rest is
# named and not sent (status 130). Six settings take well over a second.
"$reader_sim" -- bash -c 'set -m; "$1" set --id-formats A,V --ic-formats MFD --ic7-formats 14H_Reverse \
    --mode lf --prefix on >/dev/null 2>"$2" & pid=$!
    sleep 0.3; kill -INT $pid; wait $pid' _ "$corvanectl" "$work/err"
got=$?
if [ "$got" -ne 130 ] || ! grep -q "stopped; .* not written" "$work/err"; then
    echo "FAIL: Ctrl-C during set: exit $got: $(cat "$work/err")"; status=1
else
    echo "ok: Ctrl-C during set stops after the setting in flight and says what was written"
fi
# SIGTERM is taken as Ctrl-C is. It is sent once set has sent its first
# request (-v shows it), so set has taken the signals by then.
"$reader_sim" -- bash -c '"$1" -v set --id-formats A,V --ic-formats MFD --mode lf --prefix on \
    >/dev/null 2>"$2" & pid=$!
    for _ in $(seq 6000); do grep -q "→" "$2" && break; sleep 0.01; done
    kill -TERM $pid; wait $pid' _ "$corvanectl" "$work/err"
got=$?
if [ "$got" -ne 130 ] || ! grep -q "stopped; .* not written" "$work/err"; then
    echo "FAIL: SIGTERM during set: exit $got: $(grep -v '[→←]' "$work/err")"; status=1
else
    echo "ok: SIGTERM during set stops after the setting in flight and says what was written"
fi
exit $status
