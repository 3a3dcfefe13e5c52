#!/usr/bin/env bash
# pellix-open against a virtual reader: with --utf8 the library's GBK
# words arrive as UTF-8; with --raw (and into a pipe) as the GBK bytes the
# library wrote.
set -uo pipefail
reader_sim=$1
pellix_open=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

found_utf8="设备已经找到"   # "device found"
found_gbk=$(printf '%s' "$found_utf8" | iconv -f UTF-8 -t GBK)

"$reader_sim" -- "$pellix_open" --utf8 >"$work/utf8" 2>"$work/err" || { echo "FAIL: --utf8 found no reader"; fail=1; }
"$reader_sim" -- "$pellix_open" --raw >"$work/raw" 2>>"$work/err" || { echo "FAIL: --raw found no reader"; fail=1; }
"$reader_sim" -- "$pellix_open" >"$work/piped" 2>>"$work/err" || { echo "FAIL: found no reader"; fail=1; }

grep -qF "$found_utf8" "$work/utf8" || { echo "FAIL: --utf8 lacks the UTF-8 words"; fail=1; }
iconv -f UTF-8 -t UTF-8 "$work/utf8" >/dev/null 2>&1 || { echo "FAIL: --utf8 wrote bytes that are no UTF-8"; fail=1; }
grep -q "DevOpen returned 0" "$work/utf8" || { echo "FAIL: --utf8 lacks the result"; fail=1; }
for output in raw piped; do
    grep -qF "$found_gbk" "$work/$output" || { echo "FAIL: $output lacks the GBK bytes"; fail=1; }
done
if [ "$fail" -ne 0 ]; then cat "$work/err"; od -c "$work/utf8" | head -20; fi
exit "$fail"
