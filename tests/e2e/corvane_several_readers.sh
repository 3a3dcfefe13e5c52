#!/usr/bin/env bash
# The real program on two virtual readers (run under xvfb-run): "Set
# Prefix" reaches the reader --reader names or the chooser's pick, and no
# other. reader-sim reports what its first reader received.
set -uo pipefail
corvane=$1
reader_sim=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
# shellcheck source=SCRIPTDIR/window_driving.sh
. "$(dirname "$0")/window_driving.sh"
set_prefix_request="request: 01 A5 06 01 01 06 5A"
# The reader library's trace line for a reader opened: "device found" in GBK.
found_gbk=$(printf '%s' "设备已经找到" | iconv -f UTF-8 -t GBK)

# Answers the chooser with keys: "Escape" cancels, "Down Return" picks the second.
answer_chooser() {
    local dialog
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "Choose a reader" | head -n 1)
    sleep 0.5
    xdotool windowfocus --sync "$dialog" key --delay 200 "$@"
}

caption="RFID Reader Config_ Produced By  Harlowden           Bate3.0.0.5"

# The title of the window open now.
window_title() {
    xdotool getwindowname "$(timeout 20 xdotool search --sync --onlyvisible --name "RFID Reader Config" | head -n 1)"
}

# run NAME EXPECTED(first|other) [corvane options], with the chooser's keys
# in $keys, the readers attached in $readers (2 unless set) and the title
# the window must show in $title.
run() {
    local name=$1 expected=$2
    shift 2
    "$reader_sim" --readers "${readers:-2}" --report "$work/$name" -- "$corvane" "$@" >"$work/$name.out" 2>&1 &
    local runner=$!
    [ -n "$keys" ] && answer_chooser $keys
    local shown
    shown=$(window_title)
    if [ "$shown" != "$title" ]; then
        echo "FAIL: $name: the window's title is '$shown', expected '$title'"
        fail=1
    fi
    press_set_prefix_and_close "$runner"
    wait "$runner" || true
    if grep -qF "$set_prefix_request" "$work/$name"; then reached=first; else reached=other; fi
    # The library opened a reader: the other one, when the first got nothing.
    grep -qF "$found_gbk" "$work/$name.out" || reached=none
    if [ "$reached" != "$expected" ]; then
        echo "FAIL: $name: Set Prefix reached the $reached reader, expected the $expected"
        cat "$work/$name" "$work/$name.out"
        fail=1
    fi
}

# With several readers the title's end names the one configured; with one
# it stays the window's own.
first=" — reader 1 of 2: /dev/hidraw0, serial VR0001"
second=" — reader 2 of 2: /dev/hidraw1, serial VR0002"
keys="" title="$caption$second" run reader-2 other --reader 2
keys="" title="$caption$first" run reader-node-0 first --reader /dev/hidraw0
keys="Escape" title="$caption$first" run chooser-cancelled first
keys="Down Return" title="$caption$second" run chooser-second other
keys="" readers=1 title="$caption" run one-reader first --reader 1
# From ten readers on the chooser keeps corvanectl list's order (not the
# USB ports' as text, 1-1, 1-10, ..., 1-2): its last row is reader 12, as
# --reader 12 is.
keys="End Return" readers=12 title="$caption — reader 12 of 12: /dev/hidraw11, serial VR0012" \
    run twelve-last-row other
keys="" readers=12 title="$caption — reader 10 of 12: /dev/hidraw9, serial VR0010" run twelve-reader-10 other --reader 10

# A reader --reader names that cannot be opened (its node gone) is said on
# standard error at start, with what grants access.
not_opened="corvane: --reader 2: /dev/hidraw1 cannot be opened (No such file or directory); the window's \
commands would answer \"Connect Fail\". The udev rule 70-rfid-reader.rules of the package librfid-reader1 \
grants access to the user at the seat; corvanectl doctor tells what is missing."
"$reader_sim" --readers 2 -- sh -c 'rm "$UMOCKDEV_DIR/dev/hidraw1" && exec "$1" --reader 2' sh "$corvane" \
    >"$work/not-opened.out" 2>&1 &
runner=$!
find_window
end_corvane_below "$runner"
wait "$runner" || true
if ! grep -qxF "$not_opened" "$work/not-opened.out"; then
    echo "FAIL: a reader named that cannot be opened is not said at start:"
    cat "$work/not-opened.out"
    fail=1
fi
exit "$fail"
