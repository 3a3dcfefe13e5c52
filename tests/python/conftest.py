"""Fixtures of the Python package's tests: a fresh bench per test, corvanectl
beside the package, and a run where every test skipped reported to CTest as
skipped (77)."""

from __future__ import annotations

import json
import os
import subprocess
from typing import Any, Iterator, List

import pytest

import bench as bench_module


@pytest.fixture
def bench() -> Iterator[bench_module.Bench]:
    made = bench_module.Bench()
    if not made.usable:
        made.stop()
        pytest.skip("the bench needs umockdev-wrapper (run through ctest)")
    yield made
    made.stop()


def corvanectl(*arguments: str) -> "subprocess.CompletedProcess[str]":
    """corvanectl on this process's bench."""
    return subprocess.run([os.environ["CORVANECTL"], *arguments], capture_output=True, text=True, check=False)


def corvanectl_json(*arguments: str) -> Any:
    run = corvanectl("--json", *arguments)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


_outcomes: List[str] = []


def pytest_runtest_logreport(report: pytest.TestReport) -> None:
    if report.when == "call" or report.outcome != "passed":
        _outcomes.append(report.outcome)


def pytest_sessionfinish(session: pytest.Session, exitstatus: int) -> None:
    if _outcomes and all(outcome == "skipped" for outcome in _outcomes):
        session.exitstatus = 77
