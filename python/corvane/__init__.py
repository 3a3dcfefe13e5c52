"""Configure the USB HID RFID card reader from Python, over libcorvane.

    import corvane

    for info in corvane.list_readers():
        print(info.position, info.node, info.serial)
    with corvane.open() as reader:          # the only reader; or open("2"), open("VR0001")
        print(reader.settings())             # what `corvanectl show --json` prints
        reader.set(mode="hf", prefix=True)
        report = reader.apply("line.json", ledger="ledger.sqlite")

Every failure is a corvane.Error with the library's .status and .message,
of the class of its status (BadInput, NoReader, AccessDenied, Refused,
TransferFailed, Ambiguous, Interrupted, LedgerFailed). The native library,
libcorvane.so.1, comes from the libcorvane1 package (or CORVANE_LIBRARY);
without it the package imports and each call raises Error naming it.
"""

from __future__ import annotations

from typing import Any

from ._library import DATA_BLOCK_SIZE, library
from ._reader import Reader, ReaderInfo, list_readers, open
from ._watch import Watch, watch
from .errors import (AccessDenied, Ambiguous, BadInput, Error, Interrupted, LedgerFailed, NoReader,
                     OutOfMemory, Refused, TransferFailed)

__all__ = [
    "AccessDenied", "Ambiguous", "BadInput", "DATA_BLOCK_SIZE", "Error", "Interrupted", "LedgerFailed",
    "NoReader", "OutOfMemory", "Reader", "ReaderInfo", "Refused", "TransferFailed", "Watch", "list_readers", "open",
    "watch",
]


def __getattr__(name: str) -> Any:
    # __version__ is the library's, asked when first wanted, so that the
    # package imports without the library.
    if name == "__version__":
        return library().corvane_version().decode()
    raise AttributeError(f"module 'corvane' has no attribute {name!r}")
