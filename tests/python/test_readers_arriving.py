"""corvane.watch(): readers plugged in while it runs, on the umockdev bench."""

from __future__ import annotations

import corvane
import corvane._watch


def test_watch_yields_each_reader_plugged_in_after_it_started(bench) -> None:
    bench.attach("SN1")
    with corvane.watch() as arriving:
        second = bench.attach("SN2")
        third = bench.attach(None)
        # Waits for the events, not for a time.
        got = [next(arriving), next(arriving)]
    assert [(info.node, info.serial) for info in got] == [(bench.node(second), "SN2"), (bench.node(third), None)]
    assert got == corvane.list_readers()[1:]
    with corvane.open(got[1]) as reader:
        assert reader.info == got[1]
        reader.set(mode="lf")
    assert bench.held(third).mode == 1


def test_watch_with_the_attached_yields_those_first(bench) -> None:
    bench.attach("SN1")
    with corvane.watch(include_attached=True) as arriving:
        bench.attach("SN2")
        assert [next(arriving).serial, next(arriving).serial] == ["SN1", "SN2"]


def test_watch_ends_cleanly_on_ctrl_c(bench, monkeypatch) -> None:
    def pressed(fd: int, look_again: bool) -> None:
        raise KeyboardInterrupt

    monkeypatch.setattr(corvane._watch, "_wait", pressed)
    bench.attach("SN1")
    arriving = corvane.watch()
    assert list(arriving) == []
    assert list(arriving) == []  # ended for good
