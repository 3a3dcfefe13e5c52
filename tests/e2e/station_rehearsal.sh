#!/usr/bin/env bash
# A provisioning station rehearsed without hardware: reader-sim --control
# plugs virtual readers in and pulls them out while corvanectl apply --watch
# runs, each announced as the kernel announces a USB device, so the
# station's libudev monitor hears of them.
#   station_rehearsal.sh READER_SIM CORVANECTL UEVENT_LOG [udevd-active]
# With udevd-active the whole run happens in a private mount namespace
# where /run/udev/control exists, which makes libudev take udevd as running
# (its monitors then listen to udev's events only); where no namespace can
# be made the test is skipped (status 77).
set -uo pipefail
reader_sim=$1
corvanectl=$2
uevent_log=$3
if [ "${4:-}" = udevd-active ] && [ -z "${IN_STATION_NAMESPACE:-}" ]; then
    # /run is a fresh tmpfs in the namespace: nothing of the machine's changes.
    IN_STATION_NAMESPACE=1 exec unshare --mount -- bash -c '
        mount -t tmpfs station-run /run && mkdir /run/udev && : >/run/udev/control &&
        exec "$0" "$@"' "$0" "$@" 2>/dev/null ||
        { echo "SKIPPED: no private mount namespace here"; exit 77; }
fi
if [ -n "${IN_STATION_NAMESPACE:-}" ] && [ ! -e /run/udev/control ]; then
    echo "FAIL: udevd is not taken as running in the namespace"; exit 1
fi
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && finish
    rm -rf "$work"
}
trap cleanup EXIT
fail=0
control=$work/readers
# Each station line starts with its time stamp: UTC, to the millisecond.
stamp='[0-9]{4}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9]{3}Z '

# Waits until FILE holds a line matching the pattern. The bound only keeps a
# run that went astray from hanging the suite; the virtual readers answer
# in milliseconds.
wait_for() {  # file, grep pattern, what is awaited
    for _ in $(seq 600); do
        grep -E -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    echo "FAIL: never saw $3 (\"$2\" in $(basename "$1"))"
    echo "--- out:"; cat "$work/out"; echo "--- err:"; cat "$work/err"
    fail=1
    return 1
}
command() {  # a line for the control FIFO; bounded, as a FIFO nobody reads blocks its writer
    timeout 10 sh -c 'echo "$1" >"$2"' command "$1" "$control" || { echo "FAIL: reader-sim took no \"$1\""; fail=1; }
}
# Ends reader-sim (and so its program) as a service manager would; the
# program's exit status. One that does not end is killed after a bound.
finish() {
    kill -TERM "$sim_pid" 2>/dev/null
    (
        # The sleep holds no output of the test's, so ctest does not wait for it.
        sleep 20 >/dev/null 2>&1 &
        sleeper=$!
        trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
        wait "$sleeper"
        kill -KILL "$sim_pid" 2>/dev/null && echo "FAIL: reader-sim did not end on SIGTERM"
    ) &
    local timer=$!
    wait "$sim_pid"
    status=$?
    [ "$status" -ne 137 ] || fail=1
    kill "$timer" 2>/dev/null
    wait "$timer" 2>/dev/null
    sim_pid=
}

# --- What the kernel would announce: the USB device, its interface, the HID
# device and the hidraw node, then the keyboard interface, its HID device,
# input device and event node, parents first; on removal children first.
"$reader_sim" --readers 0 --control "$control" -- "$uevent_log" >"$work/out" 2>"$work/err" &
sim_pid=$!
if wait_for "$work/err" "^listening" "the event log listening"; then
    command plug
    wait_for "$work/out" "^add hidraw " "the hidraw node's add event"
    command "pull 1"
    wait_for "$work/out" "^remove usb .*/1-1$" "the USB device's remove event"
    command list
    wait_for "$work/err" "^reader-sim: no reader plugged in" "an empty list after the pull"
    finish
    expected="add usb
add usb
add hid
add hidraw
add usb
add hid
add input
add input
remove hidraw
remove hid
remove usb
remove input
remove input
remove hid
remove usb
remove usb"
    if [ "$(cut -d' ' -f1,2 "$work/out")" != "$expected" ] ||
        ! grep -q "^add hidraw .*/hidraw/hidraw0$" "$work/out" ||
        ! grep -q "^add usb .*/1-1/1-1:1.0$" "$work/out"; then
        echo "FAIL: not announced as the kernel does:"; cat "$work/out"; fail=1
    else
        echo "ok: a plugged and a pulled reader announced as the kernel does"
    fi
fi

# --- The station: a reader attached before it starts, readers plugged in
# and pulled out while it runs.
echo '{"mode": "lf"}' >"$work/profile.json"
"$reader_sim" --report "$work/report" --control "$control" -- \
    "$corvanectl" apply "$work/profile.json" --watch >"$work/out" 2>"$work/err" &
sim_pid=$!
if wait_for "$work/err" "^${stamp}Waiting for readers" "the station listening"; then
    wait_for "$work/out" "^${stamp}/dev/hidraw0 \(serial VR0001\): already attached, left alone \(--include-attached configures it\)$" \
        "the attached reader named at the start"
    command plug
    wait_for "$work/out" "^${stamp}/dev/hidraw1 \(serial VR0002\): configured and verified$" \
        "the plugged reader configured, with its default serial"
    command "plug serial=BENCH-7"
    wait_for "$work/out" "^${stamp}/dev/hidraw2 \(serial BENCH-7\): configured and verified$" \
        "the reader with a serial given configured"
    command "pull BENCH-7"
    wait_for "$work/err" "^reader-sim: pulled out reader 3: /dev/hidraw2, serial BENCH-7$" \
        "the reader pulled out"
    # Plugged in again, the same reader is a new device to the station.
    command "plug serial=BENCH-7"
    wait_for "$work/out" "^${stamp}/dev/hidraw3 \(serial BENCH-7\): configured and verified$" \
        "the reader plugged in again configured again"
    command "plug serial="
    wait_for "$work/out" "^${stamp}/dev/hidraw4: configured and verified$" "a reader without a serial configured"
    finish
    [ "$status" -eq 0 ] || { echo "FAIL: the station ended with $status"; fail=1; }
    grep -E -q "^${stamp}Readers configured: 4, failed: 0$" "$work/out" ||
        { echo "FAIL: the summary:"; cat "$work/out"; fail=1; }
    # The reader attached before the station started was left alone.
    ! grep -q "^request:" "$work/report" || { echo "FAIL: the attached reader was configured"; fail=1; }
    grep -E -v -q "^${stamp}" "$work/out" && { echo "FAIL: a station line without its stamp:"; cat "$work/out"; fail=1; }
    [ "$fail" -eq 0 ] && echo "ok: the station configured each reader plugged in while it ran"
fi

# --- With --include-attached, the attached readers are configured first.
"$reader_sim" --readers 2 --report "$work/report" --control "$control" -- \
    "$corvanectl" --json apply "$work/profile.json" --watch --include-attached >"$work/out" 2>"$work/err" &
sim_pid=$!
if wait_for "$work/out" '"serial":"VR0002"' "the second attached reader configured"; then
    command plug
    wait_for "$work/out" '"serial":"VR0003"' "the plugged reader configured"
    finish
    [ "$status" -eq 0 ] || { echo "FAIL: the station ended with $status"; fail=1; }
    grep -q "^mode: 1$" "$work/report" || { echo "FAIL: the first attached reader not set:"; cat "$work/report"; fail=1; }
    [ "$(grep -c '"ok":true' "$work/out")" -eq 3 ] && [ "$(grep -E -c '"time":"[0-9-]{10}T[0-9:.]{12}Z"' "$work/out")" -eq 4 ] ||
        { echo "FAIL: --include-attached:"; cat "$work/out"; fail=1; }
    [ "$fail" -eq 0 ] && echo "ok: --include-attached configured the attached readers first"
fi
[ ! -e "$control" ] || { echo "FAIL: the control FIFO reader-sim made is left behind"; fail=1; }
exit "$fail"
