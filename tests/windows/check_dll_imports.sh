#!/bin/sh
# Fails unless the DLL imports from Windows system DLLs only (no MinGW run
# time such as libgcc_s, libstdc++ or libwinpthread):
# check_dll_imports.sh OBJDUMP DLL
set -eu
objdump=$1
dll=$2
imports=$("$objdump" -p "$dll" | awk '/DLL Name:/ {print $3}' | sort -u)
echo "$(basename "$dll") imports:" $imports
others=$(printf '%s\n' "$imports" | grep -viE '^(kernel32|msvcrt|setupapi|hid)\.dll$' || true)
if [ -n "$others" ]; then
    echo "not a Windows system DLL:" $others
    exit 1
fi
