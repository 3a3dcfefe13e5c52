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
# shellcheck source=SCRIPTDIR/window_driving.sh
. "$(dirname "$0")/window_driving.sh"

found_utf8="设备已经找到"   # "device found"
found_gbk=$(printf '%s' "$found_utf8" | iconv -f UTF-8 -t GBK)

# On a terminal: script(1) gives the program a pseudo-terminal and writes
# what appears on it to the file.
script -qfec "env LC_ALL=C.UTF-8 '$reader_sim' -- '$corvane'" /dev/null >"$work/terminal" 2>&1 &
runner=$!
press_set_prefix_and_close "$runner"
wait "$runner" || true

env LC_ALL=C.UTF-8 "$reader_sim" -- "$corvane" >"$work/file" 2>"$work/err" &
runner=$!
press_set_prefix_and_close "$runner"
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
