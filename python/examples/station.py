#!/usr/bin/env python3
"""A provisioning station: each reader plugged in gets the profile, is
recorded in the ledger, and its outcome is printed; Ctrl-C ends it.

    python3 station.py line.json ledger.sqlite
"""
import sys

import corvane

profile, ledger = sys.argv[1], sys.argv[2]
arriving = corvane.watch()  # from now on
print("Plug readers in; Ctrl-C ends.", flush=True)
configured = 0
for info in arriving:
    name = f"{info.node} ({info.serial or 'no serial'})"
    try:
        with corvane.open(info) as reader:
            report = reader.apply(profile, ledger=ledger)
        configured += 1
        print(f"{name}: configured, verified: {report['result']['verified']}", flush=True)
    except corvane.Interrupted as stopped:
        print(f"{name}: {stopped.message}", flush=True)
        break
    except corvane.Error as error:
        print(f"{name}: {error.message}", flush=True)
print(f"{configured} readers configured")
