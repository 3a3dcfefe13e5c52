"""The package without libcorvane: it imports, and each call says which
library is missing and what installs it."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

SCRIPT = """
import corvane
try:
    corvane.list_readers()
except corvane.Error as error:
    print(error.status, error.message)
try:
    corvane.__version__
except corvane.Error as error:
    print(type(error).__name__)
"""


def _installed() -> bool:
    environment = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    probe = "import ctypes; ctypes.CDLL('libcorvane.so.1')"
    return subprocess.run([sys.executable, "-c", probe], env=environment, capture_output=True, check=False).returncode == 0


@pytest.mark.parametrize("library, named", [
    (None, "libcorvane.so.1 cannot be loaded"),
    ("/nonexistent/libcorvane.so.1", "CORVANE_LIBRARY=/nonexistent/libcorvane.so.1 cannot be loaded"),
])
def test_without_the_library_calls_raise_error_naming_it(library, named) -> None:
    if library is None and _installed():
        pytest.skip("libcorvane.so.1 is installed here: the loader finds it")
    environment = {k: v for k, v in os.environ.items() if k not in ("CORVANE_LIBRARY", "LD_LIBRARY_PATH")}
    if library:
        environment["CORVANE_LIBRARY"] = library
    run = subprocess.run([sys.executable, "-c", SCRIPT], env=environment, capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    status, message = run.stdout.splitlines()[0].split(" ", 1)
    assert status == "None"
    assert message.startswith(named) and "libcorvane1" in message
    assert run.stdout.splitlines()[1] == "Error"
