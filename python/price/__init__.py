"""The price rule from Python, over libprice.

reply() answers one request as ``price`` does, replies() a buffer of request
lines as ``price-batch`` does, of() prices an area code and a quantity already
read, and of_each() prices arrays of them (numpy arrays, or anything numpy
takes) in one call to the library.

The module calls libprice.so.1 (libprice.dll on Windows) through ctypes; the
environment variable PRICE_LIBRARY names another file to load.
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
# Room for the replies of one call to price_replies; a line takes at least one
# byte and its reply at most REPLY_MAX.
_REPLIES_ROOM = 1 << 20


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
    library.price_reply.argtypes = [void_p, size_t, char_p]
    library.price_reply.restype = size_t
    library.price_replies.argtypes = [void_p, size_t, char_p, size_t,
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
    start = _address(data)
    buffer = ctypes.create_string_buffer(_REPLIES_ROOM)
    consumed = ctypes.c_size_t()
    pieces = []
    done = 0
    while done < len(data):
        written = _library.price_replies(start + done, len(data) - done, buffer, _REPLIES_ROOM,
                                         ctypes.byref(consumed))
        if consumed.value == 0:
            break  # a last line without LF
        pieces.append(ctypes.string_at(buffer, written))
        done += consumed.value
    if done < len(data):
        length = _library.price_reply(start + done, len(data) - done, buffer)
        pieces.append(ctypes.string_at(buffer, length))
    return b"".join(pieces)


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
