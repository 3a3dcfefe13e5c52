#!/usr/bin/env bash
# Renders each manual page with man and fails on any warning, on a path
# or web address broken by hyphenation, on an example (a command line of
# its own) that is no literal block, which man would fill and break, and
# on a line of an indented paragraph in the page's source (PAGE.scd beside
# it) that lacks its tab, which ends the indentation mid-paragraph.
set -euo pipefail
[ $# -gt 0 ] || { echo "FAIL: no manual pages were built (is scdoc installed?)"; exit 1; }
status=0
for page in "$@"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    # A line ending in a hyphenation mark, joined with the next one's first
    # word: a path or address when it holds a slash.
    broken=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | awk '
        cut != "" { split($0, next_words, " "); if ((cut next_words[1]) ~ /\//) print cut next_words[1]; cut = "" }
        /\xe2\x80\x90$/ { cut = $NF; sub(/\xe2\x80\x90$/, "", cut) }')
    # Lines of roff that start with a command and lie outside .nf ... .fi.
    filled=$(awk '/^[.]nf/ { literal = 1 } /^[.]fi/ { literal = 0 }
        !literal && /^(corvanectl|corvane|reader-sim|echo|sudo|createuser|createdb) / && !/^[a-z-]+ - / { print }' "$page")
    # A line after an indented one (not after a line break "++") without a tab.
    untabbed=$(awk '/^```/ { fenced = !fenced; previous = ""; next }
        !fenced && previous ~ /^\t/ && previous !~ /[+][+]$/ && $0 != "" && $0 !~ /^\t/ { print FNR ": " $0 }
        { previous = $0 }' "$page.scd")
    if [ -n "$warnings" ] || [ -n "$broken" ] || [ -n "$filled" ] || [ -n "$untabbed" ]; then
        echo "FAIL: $page:"
        [ -z "$warnings" ] || echo "$warnings"
        [ -z "$broken" ] || { echo "paths or addresses broken by hyphenation:"; echo "$broken"; }
        [ -z "$filled" ] || { echo "examples that are no literal block:"; echo "$filled"; }
        [ -z "$untabbed" ] || { echo "lines of an indented paragraph without their tab ($page.scd):"; echo "$untabbed"; }
        status=1
    else
        echo "ok: $(basename "$page")"
    fi
done
exit $status
