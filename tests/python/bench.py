"""The umockdev bench for the Python tests: c_bench.h through ctypes.

run_pytest.sh preloads the bench's library (CORVANE_TEST_BENCH) under
umockdev-wrapper; each test gets a bench of its own (the `bench` fixture).
"""

from __future__ import annotations

import ctypes
import os
from typing import Callable, List, Optional

WELL, REFUSES, KEEPS_SETTINGS = 0, 1, 2  # enum c_bench_fault


class Held(ctypes.Structure):
    """struct c_bench_settings: what a virtual reader holds."""

    _fields_ = [("id_formats", ctypes.c_uint8 * 16), ("id_count", ctypes.c_size_t),
                ("ic_formats", ctypes.c_uint8 * 16), ("ic_count", ctypes.c_size_t),
                ("enter", ctypes.c_int), ("mode", ctypes.c_int), ("end_format", ctypes.c_int),
                ("block", ctypes.c_uint8 * 20)]

    @property
    def ids(self) -> List[int]:
        return list(self.id_formats[: self.id_count])

    @property
    def ics(self) -> List[int]:
        return list(self.ic_formats[: self.ic_count])


HOOK = ctypes.CFUNCTYPE(None, ctypes.c_void_p)

_lib = ctypes.CDLL(os.environ.get("CORVANE_TEST_BENCH", "libpython_bench.so"))
_lib.c_bench_attach.argtypes = [ctypes.c_char_p, ctypes.c_int]
_lib.c_bench_make_unopenable.argtypes = [ctypes.c_int]
_lib.c_bench_unplug_after.argtypes = [ctypes.c_int, ctypes.c_size_t]
_lib.c_bench_on_request.argtypes = [ctypes.c_int, ctypes.c_size_t, HOOK, ctypes.c_void_p]
_lib.c_bench_announce.argtypes = [ctypes.c_int]
_lib.c_bench_requests.argtypes = [ctypes.c_int]
_lib.c_bench_requests.restype = ctypes.c_size_t
_lib.c_bench_held.argtypes = [ctypes.c_int]
_lib.c_bench_held.restype = Held
_lib.c_bench_node.argtypes = [ctypes.c_int]
_lib.c_bench_node.restype = ctypes.c_char_p


class Bench:
    """Virtual readers attached as hidraw nodes in this process."""

    def __init__(self) -> None:
        self.usable = _lib.c_bench_start() == 0
        self._hooks: List[object] = []

    def stop(self) -> None:
        _lib.c_bench_stop()

    def attach(self, serial: Optional[str] = "SN1", fault: int = WELL) -> int:
        """Attaches a reader (serial None: without one); its index from 0."""
        return _lib.c_bench_attach(None if serial is None else serial.encode(), fault)

    def make_unopenable(self, index: int) -> None:
        assert _lib.c_bench_make_unopenable(index) == 0

    def unplug_after(self, index: int, requests: int) -> None:
        _lib.c_bench_unplug_after(index, requests)

    def on_request(self, index: int, at: int, hook: Callable[[], None]) -> None:
        """Calls hook as request number `at` (from 1) arrives, before it is answered."""
        callback = HOOK(lambda user: hook())
        self._hooks.append(callback)
        _lib.c_bench_on_request(index, at, callback, None)

    def announce(self, index: int) -> None:
        _lib.c_bench_announce(index)

    def requests(self, index: int) -> int:
        return _lib.c_bench_requests(index)

    def held(self, index: int) -> Held:
        return _lib.c_bench_held(index)

    def node(self, index: int) -> str:
        return _lib.c_bench_node(index).decode()
