#!/bin/sh
# Fails unless the library's dynamic symbol table defines exactly the
# expected names (demangled), one a line in the expected file.
set -eu
library=$1
expected=$2
actual=$(nm -D --defined-only "$library" | awk '{print $NF}' | c++filt | sort -u)
wanted=$(grep -v '^#' "$expected" | sort -u)
if [ "$actual" != "$wanted" ]; then
    echo "exports of $library differ from $expected:"
    printf '%s\n' "$wanted" > /tmp/exports.wanted.$$
    printf '%s\n' "$actual" | diff /tmp/exports.wanted.$$ - || true
    rm -f /tmp/exports.wanted.$$
    exit 1
fi
echo "exports of $(basename "$library") as expected"
