"""The price rule from Python, over libprice.

reply() answers one request as ``price`` does, replies() a buffer of request
lines as ``price-batch`` does, of() prices an area code and a quantity already
read, and of_each() prices arrays of them (numpy arrays, or anything numpy
takes) in one call to the library.

The module calls libprice.so.1 (libprice.dll on Windows) through ctypes; the
environment variable PRICE_LIBRARY names another file to load. replies() has
the library write into the bytes object it returns, through CPython's own
calls for building one.
"""

from __future__ import annotations

import ctypes
import os
import sys
from typing import TYPE_CHECKING, Any, Tuple, Union

if TYPE_CHECKING:
    import numpy

__all__ = ["AreaError", "PriceError", "QuantityError", "of", "of_each", "replies", "reply",
           "version"]

REPLY_MAX = 32  # PRICE_REPLY_MAX: room for any reply line
_OK, _AREA_ERROR, _QUANTITY_ERROR = 0, 1, 2
_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1
# The replies are written a window at a time, a window fitting in a core's
# cache, its pages made ready in one call before it is written.
_WINDOW = 1 << 20
_PAGE = 4096
_MADV_POPULATE_WRITE = 23  # Linux 5.14 and later; older ones refuse it, harmlessly


class PriceError(ValueError):
    """A request that has no price."""


class AreaError(PriceError):
    """The area code is not in the tariff."""


class QuantityError(PriceError):
    """The quantity is too large to be priced, infinite or NaN."""


def _load() -> ctypes.CDLL:
    name = os.environ.get("PRICE_LIBRARY") or (
        "libprice.dll" if sys.platform == "win32" else "libprice.so.1")
    library = ctypes.CDLL(name)
    size_t, char_p, void_p = ctypes.c_size_t, ctypes.c_char_p, ctypes.c_void_p
    library.price_reply.argtypes = [void_p, size_t, void_p]
    library.price_reply.restype = size_t
    library.price_replies.argtypes = [void_p, size_t, void_p, size_t,
                                      ctypes.POINTER(size_t)]
    library.price_replies.restype = size_t
    library.price_of.argtypes = [ctypes.c_int32, ctypes.c_float,
                                 ctypes.POINTER(ctypes.c_float)]
    library.price_of.restype = ctypes.c_int
    library.price_of_each.argtypes = [void_p, void_p, size_t, void_p, void_p]
    library.price_of_each.restype = size_t
    library.price_version.restype = char_p
    return library


_library = _load()

# CPython's calls for a bytes object written in place: made with room and no
# contents, shrunk to what was written. The object is held by a bare pointer
# while it is written, so that its one reference is the one resizing needs.
_python = ctypes.pythonapi
_python.PyBytes_FromStringAndSize.argtypes = [ctypes.c_void_p, ctypes.c_ssize_t]
_python.PyBytes_FromStringAndSize.restype = ctypes.c_void_p
_python.PyBytes_AsString.argtypes = [ctypes.c_void_p]
_python.PyBytes_AsString.restype = ctypes.c_void_p
_python._PyBytes_Resize.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_ssize_t]
_python._PyBytes_Resize.restype = ctypes.c_int
_python.Py_DecRef.argtypes = [ctypes.c_void_p]
_python.Py_DecRef.restype = None


def _load_madvise() -> Any:
    if not sys.platform.startswith("linux"):
        return None
    madvise = getattr(ctypes.CDLL(None), "madvise", None)
    if madvise is not None:
        madvise.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
        madvise.restype = ctypes.c_int
    return madvise


_madvise = _load_madvise()


def _make_ready(start: int, end: int) -> None:
    """Maps the whole pages of [start, end) in one call, as writing them would
    one page fault at a time; where the system cannot, they fault as usual."""
    first = (start + _PAGE - 1) & -_PAGE
    last = end & -_PAGE
    if _madvise is not None and last > first:
        _madvise(first, last - first, _MADV_POPULATE_WRITE)


def _address(data: bytes) -> int:
    """The address of the bytes object's own storage (no copy)."""
    return ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value or 0


def reply(request: Union[str, bytes]) -> str:
    """The reply line to one request, as ``price`` writes it, without its LF.

    The request is the whole input, given as bytes or as str (sent as UTF-8):
    reply("2,3.4") is "Price: 30.00".
    """
    data = request.encode() if isinstance(request, str) else bytes(request)
    buffer = ctypes.create_string_buffer(REPLY_MAX)
    length = _library.price_reply(_address(data), len(data), buffer)
    return buffer.raw[:length - 1].decode("ascii")


def replies(data: bytes) -> bytes:
    """The reply lines to request lines, one per line, as ``price-batch`` writes them.

    A line ends with LF; bytes after the last LF are a last line, answered
    too. replies(b"2,3.4\\n7,1\\n") is b"Price: 30.00\\nError in Area\\n".
    """
    data = bytes(data)
    start, length = _address(data), len(data)
    # Room for replies twice the length of the lines at first, more than the
    # usual requests need; doubled when they need more.
    room = 2 * length + REPLY_MAX
    result = ctypes.c_void_p(_python.PyBytes_FromStringAndSize(None, room))
    try:
        consumed = ctypes.c_size_t()
        done = written = 0
        while True:
            storage = _python.PyBytes_AsString(result)
            end = min(written + _WINDOW, room)
            _make_ready(storage + written, storage + end)
            written += _library.price_replies(start + done, length - done, storage + written,
                                              end - written, ctypes.byref(consumed))
            done += consumed.value
            if done == length:
                break
            if end - written >= REPLY_MAX:  # room for any reply: a last line without LF
                written += _library.price_reply(start + done, length - done, storage + written)
                break
            if end == room:
                room *= 2
                _python._PyBytes_Resize(ctypes.byref(result), room)
        _python._PyBytes_Resize(ctypes.byref(result), written)
        return ctypes.cast(result, ctypes.py_object).value
    finally:
        if result.value is not None:
            _python.Py_DecRef(result)


def of(area: int, quantity: float) -> float:
    """The price of the quantity in the area.

    Raises AreaError for an area code outside the tariff (0 to 4) and
    QuantityError for a quantity too large to be priced, infinite or NaN. The
    quantity is taken as a single-precision float, as ``price`` reads it.
    """
    area = int(area)
    if not _INT32_MIN <= area <= _INT32_MAX:
        raise AreaError(f"area {area} is not in the tariff")
    price = ctypes.c_float()
    status = _library.price_of(area, float(quantity), ctypes.byref(price))
    if status == _AREA_ERROR:
        raise AreaError(f"area {area} is not in the tariff")
    if status == _QUANTITY_ERROR:
        raise QuantityError(f"quantity {quantity!r} cannot be priced")
    return price.value


def of_each(areas: Any, quantities: Any) -> Tuple["numpy.ndarray", "numpy.ndarray"]:
    """The prices of arrays of area codes and quantities, in one call to the library.

    areas and quantities are numpy arrays or anything numpy takes (lists, pandas
    columns), of one shape or broadcast to one. Returns (prices, statuses):
    float32 prices, NaN where there is none, and uint8 statuses, 0 for a price,
    1 for an area error, 2 for a quantity error.
    """
    import numpy

    area_values = numpy.asarray(areas)
    if area_values.dtype.kind not in "iub" and area_values.size != 0:
        raise TypeError(f"area codes must be integers, not {area_values.dtype}")
    area_values, quantity_values = numpy.broadcast_arrays(area_values, numpy.asarray(quantities))
    # An area code beyond 32 bits is outside the tariff: -1 stands for it.
    if area_values.dtype != numpy.int32:
        outside = (area_values < _INT32_MIN) | (area_values > _INT32_MAX)
        area_values = numpy.where(outside, -1, area_values)
    area_array = numpy.ascontiguousarray(area_values, dtype=numpy.int32)
    quantity_array = numpy.ascontiguousarray(quantity_values, dtype=numpy.float32)
    prices = numpy.empty(area_array.shape, dtype=numpy.float32)
    statuses = numpy.empty(area_array.shape, dtype=numpy.uint8)
    _library.price_of_each(area_array.ctypes.data, quantity_array.ctypes.data, area_array.size,
                           prices.ctypes.data, statuses.ctypes.data)
    return prices, statuses


def version() -> str:
    """The version of the library loaded, "MAJOR.MINOR.PATCH"."""
    return _library.price_version().decode("ascii")
