#!/usr/bin/env bash
# corvanectl's bash completion offers the commands, the words of --mode and
# the names of the format tables.
#   corvanectl_completion.sh COMPLETION_SCRIPT
set -uo pipefail
source /usr/share/bash-completion/bash_completion 2>/dev/null ||
    { echo "FAIL: bash-completion is not installed"; exit 1; }
source "$1"
status=0
complete_line() {  # the words offered for the line, the last word being typed
    COMP_WORDS=($1)
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _corvanectl
    echo "${COMPREPLY[*]}"
}
expect() {
    local got
    got=$(complete_line "$1")
    if [ "$got" != "$2" ]; then
        echo "FAIL: '$1' offers '$got', not '$2'"; status=1
    else
        echo "ok: '$1'"
    fi
}
expect "corvanectl sh" "show"
expect "corvanectl set --mode " "lf hf dual"
expect "corvanectl set --prefix o" "on off"
expect "corvanectl set --ic7-formats 14H_R" "14H_Reverse"
expect "corvanectl --all data " "read write"
expect "corvanectl --rec" "--record --record-mask-serial"
expect "corvanectl raw get --r" "--report-id"
expect "corvanectl do" "doctor"
expect "corvanectl doctor --" "--json"
expect "corvanectl ledger " "list show export"
expect "corvanectl ledger export --c" "--csv"
# "already provisioned" is one value, its blank escaped as on the line.
expect "corvanectl ledger list --outcome al" 'already\ provisioned'
expect "corvanectl ledger export --csv --outcome " 'started configured failed already\ provisioned interrupted'
# ledger show takes the ledger and nothing of list's filters.
expect "corvanectl ledger show VR0001 --" "--ledger --json"
expect "corvanectl ledger list --s" "--since --station --serial"
expect "corvanectl apply line.json --asset" "--asset-number"
expect "corvanectl apply p.json --watch --i" "--include-attached"
expect "corvanectl sc" "scan"
expect "corvanectl scan --c" "--count"
# Layouts come from XKB's list where it is installed.
if [ -r /usr/share/X11/xkb/rules/base.lst ]; then
    expect "corvanectl scan --layout fr" "fr"
    expect "corvanectl scan --variant nodead" "nodeadkeys"
fi
exit $status
