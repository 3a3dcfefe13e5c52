#!/bin/sh
# Fails unless the DLL's export table names exactly the expected names
# (demangled), one a line in the expected file:
# check_dll_exports.sh OBJDUMP DLL EXPECTED
set -eu
objdump=$1
dll=$2
expected=$3
# The names follow the "[Ordinal/Name Pointer] Table" heading, one a line,
# up to the next empty line.
actual=$("$objdump" -p "$dll" |
    awk '/\[Ordinal\/Name Pointer\] Table/ {table = 1; next}
         table && NF == 0 {table = 0}
         table {print $NF}' | c++filt | sort -u)
wanted=$(grep -v '^#' "$expected" | sort -u)
if [ "$actual" != "$wanted" ]; then
    echo "exports of $dll differ from $expected:"
    printf '%s\n' "$wanted" > "${TMPDIR:-/tmp}/exports.wanted.$$"
    printf '%s\n' "$actual" | diff "${TMPDIR:-/tmp}/exports.wanted.$$" - || true
    rm -f "${TMPDIR:-/tmp}/exports.wanted.$$"
    exit 1
fi
echo "exports of $(basename "$dll") as expected"
