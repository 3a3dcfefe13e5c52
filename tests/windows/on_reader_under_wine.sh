# Sourced by the checks that run a Windows program on a virtual reader
# under Wine. Such a check takes its own arguments first, then
#   PROGRAM WORK RUNNER WINE READER_SIM WAIT_FOR_READER
# (see wine_reader_run.sh), and shifts its own off before sourcing this.
# WORK is a folder of the check's own, made afresh and removed at the end.
program=$1
work=$2
runner=$3
wine=$4
reader_sim=$5
wait_for_reader=$6
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# Runs the program on a virtual reader with these reader-sim options: what
# it printed, bytes as written, in $work/output; what the reader received
# and holds in $work/report. Passes a skip on.
run_on_reader() {
    status=0
    "$runner" "$wine" "$reader_sim" "$wait_for_reader" "$work/wine" "$program" \
        --report "$work/report" "$@" >"$work/output" 2>"$work/errors" || status=$?
    if [ "$status" -eq 77 ]; then
        cat "$work/output"
        exit 77
    fi
    case $status in
    0) ;;
    124 | 137) fail "the run did not end within its time: a call hangs" ;;
    *) fail "the run ended with status $status" ;;
    esac
    touch "$work/report"
}

# The program's lines about its calls, without the carriage returns its
# text-mode output adds.
calls() {
    tr -d '\r' <"$work/output" | grep -aE '^(pellix|tarrow) '
}

# The report's request lines as they must read for these requests, each
# given without the zero padding up to the reader's 33-byte reports.
padded_requests() {
    for request in "$@"; do
        line="request: $request"
        while [ ${#line} -lt $((9 + 33 * 3 - 1)) ]; do line="$line 00"; done
        printf '%s\n' "$line"
    done
}

# Compares what is with what should be, line by line.
expect_same() {  # description, expected text, actual text
    if [ "$2" != "$3" ]; then
        fail "$1 differ (- expected, + actual):"
        diff -u <(printf '%s\n' "$2") <(printf '%s\n' "$3") | tail -n +3
    fi
}

# Ends the check: on failure with what the program printed and what the
# reader received.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "--- output"
        cat "$work/output"
        echo "--- errors"
        cat "$work/errors"
        echo "--- report"
        cat "$work/report"
        exit 1
    fi
    echo "as expected"
}
