#!/usr/bin/env bash
# Renders each manual page with man and fails on any warning.
set -euo pipefail
[ $# -gt 0 ] || { echo "FAIL: no manual pages were built (is scdoc installed?)"; exit 1; }
status=0
for page in "$@"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "FAIL: $page:"; echo "$warnings"; status=1
    else
        echo "ok: $(basename "$page")"
    fi
done
exit $status
