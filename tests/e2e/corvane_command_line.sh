#!/usr/bin/env bash
# corvane on the command line: help and version without a display, an
# option it does not know, Qt's own options, and a display that is set but
# cannot be reached (a clear message, never Qt's abort).
set -uo pipefail
corvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Runs corvane with no display of any kind; leaves the status in $status.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$work/out" 2>"$work/err"
    status=$?
}
expect() {  # description, expected status, file, text it must hold
    if [ "$status" -ne "$2" ] || { [ -n "$4" ] && ! grep -q -- "$4" "$work/$3"; }; then
        echo "FAIL: $1: status $status (expected $2), $3 lacks \"$4\""
        cat "$work/out" "$work/err"
        fail=1
    fi
}

run "$corvane" --help
expect "--help" 0 out "usage: corvane"
run "$corvane" -h
expect "-h" 0 out "--version"
run "$corvane" --version
expect "--version" 0 out "^corvane 1\.0\.0"

run "$corvane" --frobnicate
expect "an unknown option" 2 err "unknown option or argument: --frobnicate"
expect "an unknown option" 2 err "usage: corvane"
run "$corvane" card.txt
expect "an argument" 2 err "usage: corvane"
run "$corvane" -style
expect "a Qt option without its value" 2 err "usage: corvane"

# --reader needs its selector; one that names no attached reader is
# refused before any display is needed.
run "$corvane" --reader
expect "--reader without a selector" 2 err "usage: corvane"
run "$corvane" --reader 9
expect "--reader naming no reader" 1 err "corvane: --reader 9: no attached reader"
run "$corvane" --help
expect "--help names --reader" 0 out "--reader SEL"

# No X server listens on display 7391 (nor on its TCP port).
run env DISPLAY=:7391 "$corvane"
expect "an unreachable DISPLAY" 1 err 'cannot open the display ":7391"'
run env DISPLAY=:0 "$corvane" -display :7391
expect "an unreachable -display" 1 err 'cannot open the display ":7391"'
run "$corvane"
expect "no display at all" 1 err "no graphical display"

# Qt's own options are Qt's: the window starts (and runs until stopped).
run timeout 5 "$corvane" -platform offscreen -style Fusion -reverse --qwindowtitle=Test
expect "Qt's options" 124 out ""

exit "$fail"
