#!/usr/bin/env bash
# The real program on a virtual reader (run under xvfb-run): "Set Prefix"
# makes the reader library search and write its trace. Started on a
# terminal with a UTF-8 locale, the trace's GBK words arrive as UTF-8; with
# standard output in a file they stay the GBK bytes the library wrote.
set -uo pipefail
corvane=$1
reader_sim=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

found_utf8="设备已经找到"   # "device found"
found_gbk=$(printf '%s' "$found_utf8" | iconv -f UTF-8 -t GBK)

# The processes started below a process, all generations.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# Waits for the window, presses "Set Prefix", then ends the program
# started below the process $1.
press_set_prefix() {
    local window ox oy
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "RFID Reader Config" | head -n 1)
    sleep 0.5
    eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "ox=" $4} /Absolute upper-left Y/ {print "oy=" $4}')"
    xdotool mousemove $((ox + 290 + 12 + 30)) $((oy + 252 + 38 + 10)) click 1
    sleep 1.5
    local pid
    for pid in $(descendants "$1"); do
        [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = corvane ] && kill -TERM "$pid"
    done
}

# On a terminal: script(1) gives the program a pseudo-terminal and writes
# what appears on it to the file.
script -qfec "env LC_ALL=C.UTF-8 '$reader_sim' -- '$corvane'" /dev/null >"$work/terminal" 2>&1 &
runner=$!
press_set_prefix "$runner"
wait "$runner" || true

env LC_ALL=C.UTF-8 "$reader_sim" -- "$corvane" >"$work/file" 2>"$work/err" &
runner=$!
press_set_prefix "$runner"
wait "$runner" || true

grep -qF "$found_utf8" "$work/terminal" || { echo "FAIL: the terminal lacks the trace's words as UTF-8"; fail=1; }
grep -qF "$found_gbk" "$work/terminal" && { echo "FAIL: the terminal shows GBK bytes"; fail=1; }
grep -qF "$found_gbk" "$work/file" || { echo "FAIL: the file lacks the GBK bytes the library wrote"; fail=1; }
grep -q "CreateFile\|memberindex" "$work/file" || { echo "FAIL: no trace in the file"; fail=1; }
if [ "$fail" -ne 0 ]; then
    echo "--- terminal"; od -c "$work/terminal" | head -30
    echo "--- file"; od -c "$work/file" | head -10; cat "$work/err"
fi
exit "$fail"
