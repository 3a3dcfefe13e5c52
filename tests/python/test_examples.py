"""The README's provisioning station (python/examples/station.py), run as a
program on the bench: readers plugged in while it runs, Ctrl-C to end."""

from __future__ import annotations

import pathlib
import signal
import sqlite3
import subprocess
import sys

import corvane

STATION = pathlib.Path(corvane.__file__).parent.parent / "examples" / "station.py"


def test_the_station_configures_each_reader_plugged_in(bench, tmp_path: pathlib.Path) -> None:
    profile, ledger = tmp_path / "line.json", tmp_path / "ledger.sqlite"
    profile.write_text('{"mode": "hf", "prefix": true}')
    bench.attach("SN1")  # attached before: left alone
    station = subprocess.Popen([sys.executable, str(STATION), str(profile), str(ledger)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert station.stdout.readline() == "Plug readers in; Ctrl-C ends.\n"
        # The watch has started: readers plugged in from now on are its.
        first = bench.attach("SN2")
        assert station.stdout.readline() == f"{bench.node(first)} (SN2): configured, verified: True\n"
        second = bench.attach(None)
        assert station.stdout.readline() == f"{bench.node(second)} (no serial): configured, verified: True\n"
        station.send_signal(signal.SIGINT)
        out, err = station.communicate(timeout=60)
    finally:
        station.kill()
    assert (out, err, station.returncode) == ("2 readers configured\n", "", 0)
    assert [bench.held(n).mode for n in range(3)] == [3, 2, 2]
    with sqlite3.connect(ledger) as db:
        assert db.execute("SELECT serial, outcome FROM provisioning ORDER BY rowid").fetchall() == [
            ("SN2", "configured"), ("", "configured")]  # the ledger keeps no serial as ""
