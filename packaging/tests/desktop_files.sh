#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo files.
#   desktop_files.sh DESKTOP_FILE METAINFO_FILE...
set -euo pipefail
desktop-file-validate "$1"
shift
for metainfo in "$@"; do
    appstreamcli validate --no-net --strict "$metainfo"
done
