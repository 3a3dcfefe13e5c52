#!/usr/bin/env bash
# A library function missing: the program stops before its window, names
# what is missing and exits non-zero.
set -uo pipefail
corvane=$1
stub_dir=$2
# Without a display the refusal goes to standard error only.
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LD_LIBRARY_PATH="$stub_dir" "$corvane" 2>&1)
status=$?
if [ "$status" -eq 0 ] || ! grep -q "DevSetIDFormat" <<<"$output" || ! grep -q "libtarrow" <<<"$output"; then
    echo "expected a refusal naming DevSetIDFormat of libtarrow; got status $status:"
    echo "$output"
    exit 1
fi
echo "refused: $output"
