"""Contexts, reader listings and open readers over libcorvane."""

from __future__ import annotations

import builtins
import ctypes
import json
import os
import threading
from dataclasses import dataclass
from typing import Any, Callable, Dict, List, Mapping, Optional, Sequence, Union

from ._library import DATA_BLOCK_SIZE, LOG_CALLBACK, library, taken_text
from .errors import BadInput, error_for

#: What names a reader: as corvanectl's --reader (a position, /dev/hidrawN,
#: a sysfs path or a serial number), a position as a number, or a ReaderInfo.
Selector = Union[str, int, "ReaderInfo", None]
#: A profile: a dict, JSON text (its first non-blank character "{"), or a file.
Profile = Union[Mapping[str, Any], str, "os.PathLike[str]"]
#: A format list: names and codes ("A", "MFD", 24), or names in one text ("A,V").
Formats = Union[Sequence[Union[str, int]], str]


# What grants access to a reader that cannot be opened, as corvanectl says it
# for an installed corvanectl.
ACCESS_ADVICE = ("A reader that is not accessible needs the udev rule that grants the user at the seat read and "
                 "write access to it, 70-rfid-reader.rules, which the package librfid-reader1 installs and "
                 "applies:\n  sudo apt install librfid-reader1\n`corvanectl doctor` tells what is missing.")


@dataclass(frozen=True)
class ReaderInfo:
    """A reader attached, as `corvanectl list --json` describes it.

    position: its number from 1, in node order, as every program numbers them.
    node: its hidraw node, "/dev/hidrawN".
    syspath: its hidraw device in sysfs.
    serial: its USB serial number, or None when it has none.
    usb_path: its USB port ("1-1.2").
    release: its USB release number (bcdDevice, 0x0100 for "1.00").
    accessible: whether this process may open it.
    error: why it cannot be opened, when it cannot (else None).
    """

    position: int
    node: str
    syspath: str
    serial: Optional[str]
    usb_path: str
    release: int
    accessible: bool
    error: Optional[str] = None

    @classmethod
    def from_json(cls, entry: Mapping[str, Any]) -> "ReaderInfo":
        return cls(position=entry["position"], node=entry["path"], syspath=entry["syspath"],
                   serial=entry["serial"], usb_path=entry["usb_path"], release=entry["release"],
                   accessible=entry["accessible"], error=entry.get("error"))


class _Context:
    """One corvane_context: used by one thread at a time (its lock sees to that)."""

    def __init__(self) -> None:
        self.lib = library()
        handle = ctypes.c_void_p()
        self.lock = threading.RLock()
        self._check(self.lib.corvane_context_new(ctypes.byref(handle)), what="context")
        self.handle: Optional[ctypes.c_void_p] = handle

    def check(self, status: int, report: Optional[Dict[str, Any]] = None) -> int:
        """status when it is no failure; else the exception of its status, in the context's words."""
        if status >= 0:
            return status
        return self._check(status, self.lib.corvane_context_error(self.handle), report)

    def _check(self, status: int, words: Optional[bytes] = None, report: Optional[Dict[str, Any]] = None,
               what: str = "") -> int:
        if status >= 0:
            return status
        message = (words or b"").decode("utf-8", "replace")
        if not message:
            message = self.lib.corvane_strerror(status).decode("utf-8", "replace")
            if what:
                message = f"{what}: {message}"
        if status == -3 and "udev rule" not in message:
            message += "\n" + ACCESS_ADVICE
        raise error_for(status, message, report)

    def list_json(self) -> str:
        text = ctypes.c_void_p()
        with self.lock:
            self.check(self.lib.corvane_list_json(self.handle, ctypes.byref(text)))
        return taken_text(text)

    def free(self) -> None:
        with self.lock:
            if self.handle is not None:
                self.lib.corvane_context_free(self.handle)
                self.handle = None


def _listed(context: _Context) -> List[ReaderInfo]:
    return [ReaderInfo.from_json(entry) for entry in json.loads(context.list_json())]


def list_readers() -> List[ReaderInfo]:
    """The attached readers, in the order corvanectl list numbers them ([] with none).

    Raises NoReader when the system's devices cannot be listed.
    """
    context = _Context()
    try:
        return _listed(context)
    finally:
        context.free()


def _selector_text(selector: Selector) -> Optional[str]:
    if selector is None:
        return None
    if isinstance(selector, ReaderInfo):
        return selector.syspath
    if isinstance(selector, bool) or not isinstance(selector, (str, int)):
        raise BadInput(-1, f"selector: {selector!r} names no reader; give a position, a node, "
                           "a sysfs path, a serial number or a ReaderInfo")
    return str(selector)


def _fits(info: ReaderInfo, selector: str) -> bool:
    return selector in (str(info.position), info.node, info.syspath, info.serial)


class Reader:
    """An open reader: use it in a with block, or close() it.

    Each reader has a context of its own, so readers in different threads
    work at the same time; calls on one reader from several threads wait
    for each other. A reader used after it was closed raises BadInput.
    """

    info: ReaderInfo

    def __init__(self, selector: Selector = None, log: Optional[Callable[[str], None]] = None) -> None:
        text = _selector_text(selector)
        self._context = _Context()
        handle = ctypes.c_void_p()
        try:
            with self._context.lock:
                if log is not None:
                    # Kept while the reader lives: the library calls it.
                    self._log = LOG_CALLBACK(lambda line, user: log(line.decode("utf-8", "replace")))
                    self._context.check(self._context.lib.corvane_set_log_callback(
                        self._context.handle, self._log, None))
                self._context.check(self._context.lib.corvane_open(
                    self._context.handle, None if text is None else text.encode(), ctypes.byref(handle)))
            self._handle: Optional[ctypes.c_void_p] = handle
            self.info = selector if isinstance(selector, ReaderInfo) else self._listed_info(text)
        except BaseException:
            self.close()
            raise

    def _listed_info(self, selector: Optional[str]) -> ReaderInfo:
        # The library opened the one reader the selector fits; the listing
        # taken now describes it.
        listed = _listed(self._context)
        fitting = listed if selector is None else [info for info in listed if _fits(info, selector.strip())]
        if len(fitting) != 1:
            # Pulled out (or another plugged in) between the two.
            raise error_for(-2 if not fitting else -6,
                            f"reader {selector or '(the only one)'}: {len(fitting)} readers listed fit it once open")
        return fitting[0]

    # -- the life of the handle --

    def close(self) -> None:
        """Closes the reader; closing it again does nothing."""
        context = getattr(self, "_context", None)
        if context is None:
            return
        with context.lock:
            handle = getattr(self, "_handle", None)
            if handle is not None:
                context.lib.corvane_close(handle)
                self._handle = None
            context.free()

    def __enter__(self) -> "Reader":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "open" if self._handle is not None else "closed"
        return f"<corvane.Reader {self.info.node} serial={self.info.serial!r} {state}>"

    def _open_handle(self) -> ctypes.c_void_p:
        if self._handle is None:
            raise BadInput(-1, f"{self.info.node}: the reader is closed; open it again with corvane.open()")
        return self._handle

    def _call(self, function: Callable[..., int], *arguments: Any) -> int:
        with self._context.lock:
            return self._context.check(function(self._open_handle(), *arguments))

    # -- settings --

    def settings(self) -> Dict[str, Any]:
        """What the reader holds, as `corvanectl show --json` prints it: a profile apply() takes back.

        Format names and mode words as corvanectl's; codes no name stands for as integers.
        """
        text = ctypes.c_void_p()
        self._call(self._context.lib.corvane_show_json, ctypes.byref(text))
        return json.loads(taken_text(text))

    def firmware_version(self) -> str:
        """The reader's firmware text ("VR-1.0.0")."""
        text = ctypes.c_void_p()
        self._call(self._context.lib.corvane_get_version, ctypes.byref(text))
        return taken_text(text)

    def apply(self, profile: Profile, *, verify: bool = True, ledger: Optional[str] = None,
              station: Optional[str] = None, once: bool = False, asset_number: Optional[int] = None,
              profile_name: Optional[str] = None) -> Dict[str, Any]:
        """Writes a profile's settings and, with verify, reads them back, as `corvanectl apply`.

        profile: a dict; a str whose first non-blank character is "{" (JSON
            text); any other str or an os.PathLike names a file (its name is
            what the ledger row names the profile by, unless profile_name is
            given).
        ledger: record the reader in this ledger (an SQLite file or a
            postgresql:// string); station, once and asset_number need it:
            the station's name (the host name), leave a reader the ledger
            holds as configured with this profile alone, and write the
            ledger's next asset number from this one into the data block.
        Returns the report, what `corvanectl --json --all apply` prints for
        the reader: {"path", "serial", "ok", "exit_status", "result"}.
        Raises the status's Error (its .report set when the reader was
        touched); BadInput with nothing sent for a profile or options that
        cannot be used. Ctrl-C in the main thread stops it after the setting
        in flight: Interrupted, its report naming what was not written.
        """
        text, named = _profile_text(profile)
        options: Dict[str, Any] = {"verify": verify}
        if profile_name is not None or named is not None:
            options["profile_name"] = profile_name if profile_name is not None else named
        if ledger is not None:
            options["ledger"] = os.fspath(ledger)
        for key, value in (("station", station), ("asset_number", asset_number)):
            if value is not None:
                options[key] = value
        if once:
            options["once"] = True
        return self._apply_json(text, json.dumps(options))

    def set(self, *, id_formats: Optional[Formats] = None, ic_formats: Optional[Formats] = None,
            ic7_formats: Optional[Formats] = None, mode: Union[str, int, None] = None,
            prefix: Optional[bool] = None, verify: bool = True) -> Dict[str, Any]:
        """Writes the settings given, and only those, then reads them back, as `corvanectl set`.

        Format lists as names or codes ("A", "MFD", "14H_Forward", 24, or
        "A,V"); mode "lf", "hf", "dual" or a code; prefix True or False.
        Returns the report, as apply(). BadInput, nothing sent, when none is given.
        """
        change: Dict[str, Any] = {}
        for key, formats in (("id_formats", id_formats), ("ic_formats", ic_formats), ("ic7_formats", ic7_formats)):
            if formats is not None:
                change[key] = _format_list(formats)
        if mode is not None:
            change["mode"] = mode
        if prefix is not None:
            change["prefix"] = prefix
        if not change:
            raise BadInput(-1, "set: nothing to set; give id_formats, ic_formats, ic7_formats, mode or prefix")
        return self._apply_json(json.dumps(change), json.dumps({"verify": verify, "profile_name": "set"}))

    def _apply_json(self, profile: str, options: str) -> Dict[str, Any]:
        lib = self._context.lib
        with self._context.lock:
            handle = self._open_handle()
            report = ctypes.c_void_p()
            status = _stoppable(lambda: lib.corvane_apply_json(handle, profile.encode(), options.encode(),
                                                               ctypes.byref(report)),
                                lambda: lib.corvane_interrupt(handle))
            written = json.loads(taken_text(report)) if report.value else None
            self._context.check(status, written)
        return written if written is not None else {}

    def interrupt(self) -> None:
        """Asks the apply or set running on this reader (from another thread) to stop
        after the setting in flight. Safe from any thread."""
        handle = self._handle
        if handle is not None:
            self._context.lib.corvane_interrupt(handle)

    # -- the data block --

    def read_data(self) -> bytes:
        """The 20-byte data block of the older command set."""
        block = (ctypes.c_uint8 * DATA_BLOCK_SIZE)()
        self._call(self._context.lib.corvane_read_data, block)
        return bytes(block)

    def write_data(self, block: bytes) -> None:
        """Writes the data block: exactly 20 bytes, else BadInput (a ValueError) and nothing sent."""
        data = bytes(block)
        if len(data) != DATA_BLOCK_SIZE:
            raise BadInput(-1, f"the data block is {DATA_BLOCK_SIZE} bytes, not {len(data)}; nothing was sent")
        self._call(self._context.lib.corvane_write_data, (ctypes.c_uint8 * DATA_BLOCK_SIZE).from_buffer_copy(data))


def open(selector: Selector = None, *, log: Optional[Callable[[str], None]] = None) -> Reader:  # noqa: A001
    """Opens a reader: `with corvane.open() as reader: ...`.

    selector: as corvanectl's --reader (a position, "/dev/hidrawN", a sysfs
        path, a serial number), a position as a number, or a ReaderInfo from
        list_readers() or watch(); None for the only reader attached.
    Raises NoReader (none attached, none fits), Ambiguous (None with several
    attached, or several fit), AccessDenied (its message says what grants
    access), BadInput (an empty or blank selector). Nothing is sent.
    log: told each line `corvanectl -v` writes for the reader (each frame
        sent and received, the waits), on the thread of the call.
    """
    return Reader(selector, log)


def _profile_text(profile: Profile) -> "tuple[str, Optional[str]]":
    """The profile's JSON text, and the file's name when it came from one."""
    if isinstance(profile, Mapping):
        return json.dumps(dict(profile)), None
    if isinstance(profile, str) and profile.lstrip().startswith("{"):
        return profile, None
    if isinstance(profile, (str, os.PathLike)):
        path = os.fspath(profile)
        try:
            with builtins.open(path, encoding="utf-8") as file:
                return file.read(), path
        except OSError as error:
            reason = error.strerror or str(error)
            raise BadInput(-1, f"{path}: cannot be read: {reason[:1].lower()}{reason[1:]}") from None
        except UnicodeDecodeError:
            raise BadInput(-1, f"{path}: not a profile (not UTF-8 text)") from None
    raise BadInput(-1, f"profile: {type(profile).__name__} is no profile; give a dict, JSON text or a file")


def _format_list(formats: Formats) -> List[Union[str, int]]:
    if isinstance(formats, str):
        return [name.strip() for name in formats.split(",") if name.strip()]
    return list(formats)


def _stoppable(call: Callable[[], int], stop: Callable[[], None]) -> int:
    """call's result. In the main thread the call runs on a worker, so that
    Ctrl-C asks the library to stop (stop()) and the call ends with its
    status, as corvanectl ends after the setting in flight."""
    if threading.current_thread() is not threading.main_thread():
        return call()
    outcome: List[int] = []
    done = threading.Event()

    def work() -> None:
        try:
            outcome.append(call())
        finally:
            done.set()

    threading.Thread(target=work, name="corvane apply", daemon=True).start()
    stopped = False
    # An Event, not Thread.join(): a join interrupted by Ctrl-C may take the
    # thread for ended while it still runs.
    while not done.is_set():
        try:
            done.wait()
        except KeyboardInterrupt:
            stop()
            stopped = True
    if stopped and outcome[0] == 0:
        # Stopped during the last read-back: every setting is written, and
        # the stop the user asked for still ends the script.
        raise KeyboardInterrupt
    return outcome[0]
