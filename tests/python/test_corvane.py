"""The corvane package on the umockdev bench: each call, each exception, and
what it gives beside what corvanectl prints for the same readers."""

from __future__ import annotations

import json
import os
import pathlib
import signal
import sqlite3
import threading
from typing import Any, Callable, Dict

import pytest

import corvane
from bench import KEEPS_SETTINGS, REFUSES
from conftest import corvanectl, corvanectl_json

LF, HF, DUAL = 1, 2, 3  # the reader's mode codes
CODE_A, CODE_V, CODE_MFD, CODE_MFL = 1, 3, 1, 7  # format codes the names stand for
PYPROJECT = pathlib.Path(corvane.__file__).parent.parent / "pyproject.toml"


def test_version_is_the_librarys_and_the_projects() -> None:
    assert corvane.__version__ == os.environ["CORVANE_EXPECTED_VERSION"]
    assert f'version = "{corvane.__version__}"' in PYPROJECT.read_text()


def test_list_readers_is_corvanectl_list(bench) -> None:
    assert corvane.list_readers() == []
    bench.attach("SN1")
    bench.attach(None)
    bench.attach("SN3")
    bench.make_unopenable(2)
    listed = corvane.list_readers()
    printed = corvanectl_json("list")
    assert [(r.position, r.node, r.syspath, r.serial, r.usb_path, r.release, r.accessible) for r in listed] == [
        (e["position"], e["path"], e["syspath"], e["serial"], e["usb_path"], e["release"], e["accessible"])
        for e in printed]
    assert [r.serial for r in listed] == ["SN1", None, "SN3"]
    assert [r.accessible for r in listed] == [True, True, False]
    assert listed[2].error and listed[0].error is None


@pytest.mark.parametrize("choose, opens", [
    (lambda infos: 2, 1),
    (lambda infos: "2", 1),
    (lambda infos: "SN1", 0),
    (lambda infos: infos[1].node, 1),
    (lambda infos: infos[0].syspath, 0),
    (lambda infos: infos[1], 1),
])
def test_a_selector_opens_the_reader_it_names(bench, choose: Callable[[Any], Any], opens: int) -> None:
    bench.attach("SN1")
    bench.attach("SN2")
    infos = corvane.list_readers()
    with corvane.open(choose(infos)) as reader:
        assert reader.info == infos[opens]
        reader.set(mode="lf")
    assert bench.held(opens).mode == LF
    assert bench.held(1 - opens).mode == DUAL


def test_settings_are_corvanectl_show_json(bench) -> None:
    bench.attach("SN1")
    assert corvanectl("set", "--mode", "lf", "--prefix", "on", "--id-formats", "3,5,9").returncode == 0
    with corvane.open() as reader:
        settings = reader.settings()
    assert settings == json.loads(corvanectl("show", "--json").stdout)
    assert settings["mode"] == "lf" and settings["prefix"] is True
    assert settings["id_formats"] == ["V", "B13", "9"]  # a code no name stands for, as show prints it


def test_set_writes_only_what_is_given(bench) -> None:
    bench.attach("SN1")
    with corvane.open() as reader:
        before = bench.held(0)
        report = reader.set(id_formats=["A", 3], mode="hf")
        assert report["ok"] is True and report["exit_status"] == 0
        held = bench.held(0)
        assert held.ids == [CODE_A, CODE_V] and held.mode == HF
        assert held.enter == before.enter and held.ics == before.ics
        reader.set(ic_formats="MFD,MFL", prefix=True)
        assert bench.held(0).ics == [CODE_MFD, CODE_MFL] and bench.held(0).enter
        sent = bench.requests(0)
        with pytest.raises(corvane.BadInput):
            reader.set()
        with pytest.raises(corvane.BadInput):
            reader.set(mode="sideways")
        assert bench.requests(0) == sent


def test_apply_takes_a_dict_json_text_and_a_file(bench, tmp_path: pathlib.Path) -> None:
    bench.attach("SN1")
    profile = {"id_formats": ["A", "V"], "prefix": True, "mode": "hf"}
    file = tmp_path / "line.json"
    file.write_text(json.dumps(profile))
    with corvane.open() as reader:
        reader.apply({"mode": "lf"})
        assert bench.held(0).mode == LF
        reader.apply('  {"mode": "dual"}')
        assert bench.held(0).mode == DUAL
        reader.apply(file)
        assert (bench.held(0).ids, bench.held(0).mode) == ([CODE_A, CODE_V], HF)
        reader.apply(str(tmp_path / "missing.json").replace("missing.json", "line.json"))
        sent = bench.requests(0)
        for bad in ({}, "{", {"mode": "sideways"}, str(tmp_path / "missing.json"), 5):
            with pytest.raises(corvane.BadInput) as raised:
                reader.apply(bad)
            assert raised.value.status == -1 and raised.value.report is None
        assert str(raised.value) == "profile: int is no profile; give a dict, JSON text or a file"
        with pytest.raises(corvane.BadInput, match="missing.json: cannot be read: no such file or directory"):
            reader.apply(tmp_path / "missing.json")
        assert bench.requests(0) == sent
        report = reader.apply(profile)
    # The report is what corvanectl --json --all apply prints for the reader.
    assert corvanectl_json("--all", "apply", str(file)) == [report]


def test_apply_records_the_reader_in_an_sqlite_ledger(bench, tmp_path: pathlib.Path) -> None:
    bench.attach("SN1")
    ledger = tmp_path / "ledger.sqlite"
    profile = tmp_path / "line.json"
    profile.write_text('{"mode": "hf"}')
    with corvane.open() as reader:
        report = reader.apply(profile, ledger=str(ledger), station="line-1", asset_number=1000)
        assert report["result"]["asset_number"] == 1000
        assert reader.read_data().endswith(b"1000")
        sent = bench.requests(0)
        again = reader.apply(profile, ledger=ledger, station="line-1", once=True)
        assert again["result"]["already_provisioned"] is True
        assert bench.requests(0) == sent
    with sqlite3.connect(ledger) as db:
        rows = db.execute("SELECT station, profile_name, serial, outcome, asset_number FROM provisioning").fetchall()
    assert rows[0] == ("line-1", str(profile), "SN1", "configured", 1000)


def test_data_block_round_trip_and_exact_length(bench) -> None:
    bench.attach("SN1")
    block = bytes(range(0xA0, 0xA0 + 20))
    with corvane.open() as reader:
        reader.write_data(block)
        assert bytes(bench.held(0).block) == block
        assert reader.read_data() == block
        sent = bench.requests(0)
        for wrong in (block[:19], block + b"\0", b""):
            with pytest.raises(ValueError):
                reader.write_data(wrong)
        assert bench.requests(0) == sent
        assert reader.firmware_version() == "VR-1.0.0"


def _sets_mode(reader: corvane.Reader) -> Dict[str, Any]:
    return reader.set(mode="lf")


# Each status's exception, from what makes the library return it.
ERROR_CASES = {
    "bad input": (corvane.BadInput, -1, lambda bench, tmp: corvane.open("  ")),
    "no reader": (corvane.NoReader, -2, lambda bench, tmp: corvane.open()),
    "no access": (corvane.AccessDenied, -3,
                  lambda bench, tmp: (bench.attach("SN1"), bench.make_unopenable(0), corvane.open())),
    "refused": (corvane.Refused, -4,
                lambda bench, tmp: (bench.attach("SN1", REFUSES), _sets_mode(corvane.open()))),
    "not kept": (corvane.Refused, -4,
                 lambda bench, tmp: (bench.attach("SN1", KEEPS_SETTINGS), _sets_mode(corvane.open()))),
    "pulled out": (corvane.TransferFailed, -5,
                   lambda bench, tmp: (bench.attach("SN1"), bench.unplug_after(0, 0), _sets_mode(corvane.open()))),
    "ambiguous": (corvane.Ambiguous, -6, lambda bench, tmp: (bench.attach("SN1"), bench.attach("SN2"), corvane.open())),
}


@pytest.mark.parametrize("case", ERROR_CASES)
def test_each_status_is_its_exception(bench, tmp_path: pathlib.Path, case: str) -> None:
    kind, status, cause = ERROR_CASES[case]
    with pytest.raises(kind) as raised:
        cause(bench, tmp_path)
    assert isinstance(raised.value, corvane.Error)
    assert raised.value.status == status
    assert raised.value.message == str(raised.value) and raised.value.message


def test_messages_are_corvanectls(bench) -> None:
    bench.attach("SN1")
    bench.attach("SN2")
    with pytest.raises(corvane.NoReader) as raised:
        corvane.open("NOPE")
    assert corvanectl("--reader", "NOPE", "show").stderr == f"corvanectl: {raised.value.message}\n"
    bench.make_unopenable(1)
    with pytest.raises(corvane.AccessDenied) as raised:
        corvane.open("SN2")
    refused = corvanectl("--reader", "SN2", "show")
    assert refused.returncode == 3
    first_line = raised.value.message.splitlines()[0]
    assert refused.stderr.startswith(f"corvanectl: {first_line}\n")
    # What grants access: the rule and where it comes from.
    assert "needs the udev rule that grants the user at the seat read and write access" in raised.value.message
    assert "librfid-reader1" in raised.value.message


def test_a_stop_ends_apply_after_the_setting_in_flight(bench) -> None:
    bench.attach("SN1")
    with corvane.open() as reader:
        bench.on_request(0, 1, reader.interrupt)
        with pytest.raises(corvane.Interrupted) as raised:
            reader.apply({"id_formats": [3, 5], "mode": "lf"})
        assert raised.value.status == -7
        assert raised.value.report["exit_status"] == 130
        assert "the mode not written" in raised.value.report["error"]
        assert bench.held(0).ids == [3, 5] and bench.held(0).mode == DUAL
        # Ctrl-C in the main thread asks for the same stop.
        main = threading.main_thread().ident
        bench.on_request(0, bench.requests(0) + 1, lambda: signal.pthread_kill(main, signal.SIGINT))
        with pytest.raises(corvane.Interrupted):
            reader.apply({"id_formats": [1], "mode": "hf"})
        assert bench.held(0).ids == [1] and bench.held(0).mode == DUAL


def test_a_ledger_lost_midway_is_ledger_failed(bench, tmp_path: pathlib.Path) -> None:
    bench.attach("SN1")
    ledger = tmp_path / "ledger.sqlite"
    with corvane.open() as reader:
        reader.apply({"mode": "hf"}, ledger=ledger, station="line-1")
        with sqlite3.connect(ledger) as db:
            db.execute("CREATE TRIGGER full BEFORE UPDATE OF outcome ON provisioning "
                       "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END")
        with pytest.raises(corvane.LedgerFailed) as raised:
            reader.apply({"mode": "lf"}, ledger=ledger, station="line-1")
    assert raised.value.status == -8
    assert bench.held(0).mode == LF
    assert raised.value.report["ok"] is False and "database or disk is full" in raised.value.report["error"]


def test_a_reader_pulled_out_midway(bench) -> None:
    bench.attach("SN1")
    bench.unplug_after(0, 2)
    with corvane.open() as reader:
        with pytest.raises(corvane.TransferFailed) as raised:
            reader.apply({"id_formats": ["A"], "ic_formats": ["MFD"], "mode": "hf"})
        assert raised.value.report["exit_status"] == 5 and raised.value.report["ok"] is False
        with pytest.raises(corvane.TransferFailed):
            reader.settings()


def test_a_closed_reader_raises(bench) -> None:
    bench.attach("SN1")
    with corvane.open() as reader:
        pass
    reader.close()
    sent = bench.requests(0)
    for use in (reader.settings, reader.read_data, lambda: reader.set(mode="hf"), lambda: reader.apply({"mode": "hf"}),
                lambda: reader.write_data(bytes(20)), reader.firmware_version):
        with pytest.raises(corvane.Error, match="closed"):
            use()
    assert bench.requests(0) == sent
    reader.interrupt()  # nothing to stop


def test_the_log_is_told_each_frame(bench) -> None:
    bench.attach("SN1")
    lines = []
    with corvane.open(log=lines.append) as reader:
        before, told = bench.requests(0), len(lines)
        reader.set(mode="lf")
    sent = [line for line in lines[told:] if f"{bench.node(0)}: \u2192 " in line]
    assert len(sent) == bench.requests(0) - before > 0


def test_eight_readers_configured_from_eight_threads(bench) -> None:
    for number in range(8):
        bench.attach(f"SN{number}")
    failures = []

    def configure(number: int) -> None:
        try:
            with corvane.open(f"SN{number}") as reader:
                reader.apply({"id_formats": [number + 1], "mode": "lf" if number % 2 else "hf"})
        except corvane.Error as error:
            failures.append(error)

    threads = [threading.Thread(target=configure, args=(number,)) for number in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    assert [(bench.held(n).ids, bench.held(n).mode) for n in range(8)] == [
        ([n + 1], LF if n % 2 else HF) for n in range(8)]
