"""What went wrong, as exceptions: one class per status of libcorvane.

Each carries the library's status (the negative number its calls return)
and its message in corvanectl's words; an apply that failed after it
started also carries its report, which says what was written and what
was not.
"""

from __future__ import annotations

from typing import Any, Dict, Optional, Type


class Error(Exception):
    """A failure of libcorvane, or of loading it.

    status: the library's status (-1 to -9); None when the library itself
            cannot be loaded.
    message: what went wrong and, where there is one, what to do.
    report: for apply and set, the report written for the reader when the
            failure came after it was first written to (else None).
    """

    status: Optional[int]
    message: str
    report: Optional[Dict[str, Any]]

    def __init__(self, status: Optional[int], message: str, report: Optional[Dict[str, Any]] = None) -> None:
        super().__init__(message)
        self.status = status
        self.message = message
        self.report = report


class BadInput(Error, ValueError):
    """-1: an argument, profile, selector or ledger that cannot be used; nothing was sent."""


class NoReader(Error):
    """-2: no reader attached, or none fits the selector."""


class AccessDenied(Error, PermissionError):
    """-3: a reader is there but cannot be opened; the message says what grants access."""


class Refused(Error):
    """-4: the reader refused a request or answered wrongly (a setting not kept included)."""


class TransferFailed(Error):
    """-5: a transfer failed, or the reader was pulled out."""


class Ambiguous(Error):
    """-6: several readers are attached and none was chosen."""


class Interrupted(Error):
    """-7: stopped after the setting in flight; the report names what was not written."""


class LedgerFailed(Error):
    """-8: the ledger stopped taking rows midway (the reader was configured)."""


class OutOfMemory(Error, MemoryError):
    """-9: the library ran out of memory."""


BY_STATUS: Dict[int, Type[Error]] = {
    -1: BadInput,
    -2: NoReader,
    -3: AccessDenied,
    -4: Refused,
    -5: TransferFailed,
    -6: Ambiguous,
    -7: Interrupted,
    -8: LedgerFailed,
    -9: OutOfMemory,
}


def error_for(status: int, message: str, report: Optional[Dict[str, Any]] = None) -> Error:
    """The exception of this status (Error itself for a number the library does not define)."""
    return BY_STATUS.get(status, Error)(status, message, report)
