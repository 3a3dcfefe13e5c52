"""libcorvane.so.1 loaded through ctypes, with the prototype of each call used.

The library is found by its soname as the dynamic loader finds it (the
libcorvane1 package installs it), or at the path in CORVANE_LIBRARY (a
build tree's copy). It is loaded on first use, so the package imports
without it and each call says what is missing.

ctypes releases the GIL for the whole of each call into the library, so
readers configured from several threads wait for their answers together.
"""

from __future__ import annotations

import ctypes
import os
import threading
from typing import Optional

from .errors import Error

SONAME = "libcorvane.so.1"
LIBRARY_VARIABLE = "CORVANE_LIBRARY"

DATA_BLOCK_SIZE = 20  # CORVANE_DATA_BLOCK_SIZE
READER_ADDED = 1  # CORVANE_READER_ADDED
READER_REMOVED = 2  # CORVANE_READER_REMOVED

_context_p = ctypes.c_void_p
_reader_p = ctypes.c_void_p
_text_out = ctypes.POINTER(ctypes.c_void_p)  # char **, freed with corvane_free

LOG_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_void_p)
HOTPLUG_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p)

# name: (result type, argument types)
_PROTOTYPES = {
    "corvane_version": (ctypes.c_char_p, []),
    "corvane_strerror": (ctypes.c_char_p, [ctypes.c_int]),
    "corvane_context_new": (ctypes.c_int, [ctypes.POINTER(_context_p)]),
    "corvane_context_free": (None, [_context_p]),
    "corvane_context_error": (ctypes.c_char_p, [_context_p]),
    "corvane_list_json": (ctypes.c_int, [_context_p, _text_out]),
    "corvane_open": (ctypes.c_int, [_context_p, ctypes.c_char_p, ctypes.POINTER(_reader_p)]),
    "corvane_close": (None, [_reader_p]),
    "corvane_show_json": (ctypes.c_int, [_reader_p, _text_out]),
    "corvane_apply_json": (ctypes.c_int, [_reader_p, ctypes.c_char_p, ctypes.c_char_p, _text_out]),
    "corvane_interrupt": (None, [_reader_p]),
    "corvane_get_version": (ctypes.c_int, [_reader_p, _text_out]),
    "corvane_read_data": (ctypes.c_int, [_reader_p, ctypes.POINTER(ctypes.c_uint8)]),
    "corvane_write_data": (ctypes.c_int, [_reader_p, ctypes.POINTER(ctypes.c_uint8)]),
    "corvane_set_log_callback": (ctypes.c_int, [_context_p, LOG_CALLBACK, ctypes.c_void_p]),
    "corvane_hotplug_start": (ctypes.c_int, [_context_p, HOTPLUG_CALLBACK, ctypes.c_void_p,
                                             ctypes.POINTER(ctypes.c_int)]),
    "corvane_hotplug_dispatch": (ctypes.c_int, [_context_p]),
    "corvane_free": (None, [ctypes.c_void_p]),
}

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def library() -> ctypes.CDLL:
    """The loaded library, its calls typed; Error naming it when it cannot be loaded."""
    global _library
    with _lock:
        if _library is None:
            _library = _load()
        return _library


def _load() -> ctypes.CDLL:
    path = os.environ.get(LIBRARY_VARIABLE) or SONAME
    try:
        loaded = ctypes.CDLL(path)
    except OSError as error:
        where = f"{LIBRARY_VARIABLE}={path}" if path != SONAME else SONAME
        raise Error(None, f"{where} cannot be loaded ({error}); install the libcorvane1 package, "
                          f"or set {LIBRARY_VARIABLE} to the library's file in a build tree") from None
    for name, (result, arguments) in _PROTOTYPES.items():
        try:
            call = getattr(loaded, name)
        except AttributeError:
            raise Error(None, f"{path} is no libcorvane 1: it lacks {name}") from None
        call.restype = result
        call.argtypes = arguments
    return loaded


def taken_text(pointer: ctypes.c_void_p) -> str:
    """The text the library handed out through a char ** parameter, freed."""
    if not pointer.value:
        return ""
    try:
        return ctypes.string_at(pointer.value).decode("utf-8", "replace")
    finally:
        library().corvane_free(pointer)
