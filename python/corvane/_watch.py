"""Readers arriving: an iterator over libcorvane's hotplug watch."""

from __future__ import annotations

import ctypes
import select
import time
from typing import List, Set, Tuple

from ._library import HOTPLUG_CALLBACK, READER_ADDED, READER_REMOVED
from ._reader import ReaderInfo, _Context, _listed

# How long a wait lasts before the watch looks again: for a reader whose
# event came before its listing could show it, and on a system without a
# descriptor to wait on. Never a timeout of the watch itself.
_LOOK_AGAIN_SECONDS = 0.1


class Watch:
    """Readers arriving, from the moment the watch was made: iterate over it.

    It yields each reader plugged in after it started (with
    include_attached, first those already attached), as a ReaderInfo; a
    reader pulled out and plugged in again is yielded again. Iteration ends
    cleanly on Ctrl-C (a KeyboardInterrupt while it waits); close() it, or
    leave its with block, to let the system's events go.
    """

    def __init__(self, include_attached: bool = False) -> None:
        self._context = _Context()
        self._events: List[Tuple[int, str]] = []
        # Kept for the watch's whole life: the library calls it.
        self._callback = HOTPLUG_CALLBACK(self._told)
        fd = ctypes.c_int(-1)
        try:
            self._context.check(self._context.lib.corvane_hotplug_start(
                self._context.handle, self._callback, None, ctypes.byref(fd)))
            # Started before the listing: a reader plugged in between the two
            # is listed and told, and yielded once.
            attached = _listed(self._context)
        except BaseException:
            self.close()
            raise
        self._fd = fd.value
        self._pending: List[ReaderInfo] = list(attached) if include_attached else []
        self._yielded: Set[str] = {info.syspath for info in attached}
        self._waiting: Set[str] = set()  # told as added, not listed yet

    def _told(self, event: int, node: bytes, path: bytes, user: object) -> None:
        self._events.append((event, (path or b"").decode("utf-8", "replace")))

    def __iter__(self) -> "Watch":
        return self

    def __next__(self) -> ReaderInfo:
        while not self._pending:
            if self._context.handle is None:
                raise StopIteration
            try:
                _wait(self._fd, bool(self._waiting))
            except KeyboardInterrupt:
                self.close()
                raise StopIteration from None
            self._take_events()
        return self._pending.pop(0)

    def _take_events(self) -> None:
        self._context.check(self._context.lib.corvane_hotplug_dispatch(self._context.handle))
        for event, path in self._events:
            if event == READER_REMOVED:
                self._yielded.discard(path)
                self._waiting.discard(path)
            elif event == READER_ADDED and path not in self._yielded:
                self._waiting.add(path)
        self._events.clear()
        if not self._waiting:
            return
        for info in _listed(self._context):
            if info.syspath in self._waiting:
                self._waiting.discard(info.syspath)
                self._yielded.add(info.syspath)
                self._pending.append(info)

    def close(self) -> None:
        """Ends the watch; iterating over it then ends."""
        self._context.free()

    def __enter__(self) -> "Watch":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def watch(include_attached: bool = False) -> Watch:
    """Readers arriving: `for info in corvane.watch(): ...` yields each reader
    plugged in from now on, as it arrives; include_attached=True yields those
    already attached first. It ends cleanly on Ctrl-C. Open each with
    corvane.open(info). Raises AccessDenied when the system's device events
    cannot be watched.

        for info in corvane.watch():
            with corvane.open(info) as reader:
                print(info.serial, reader.apply("line.json")["ok"])
    """
    return Watch(include_attached)


def _wait(fd: int, look_again: bool) -> None:
    if fd < 0:
        time.sleep(_LOOK_AGAIN_SECONDS)
    else:
        select.select([fd], [], [], _LOOK_AGAIN_SECONDS if look_again else None)
