"""The price rule from Python.

reply() answers one request as ``price`` does; replies() a whole input as
``price-batch`` does; replies_into() the whole lines of a piece of input into
a buffer of the caller's, for a loop over a large input; of() prices an area
code and a quantity already read; of_each() prices arrays of them (numpy
arrays, pandas columns, lists) in one call. ``python3 -m price.csv`` adds the
replies to a CSV file.

The module's compiled part, price._price, is built from price's own sources and
carried in the package: it needs no other library.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Tuple, Union

from . import _price
from ._price import AreaError, PriceError, QuantityError

if TYPE_CHECKING:
    import numpy

__all__ = ["AreaError", "PriceError", "QuantityError", "of", "of_each", "replies",
           "replies_into", "reply", "version"]

REPLY_MAX = _price.REPLY_MAX  # PRICE_REPLY_MAX: room for any reply line, its LF included
_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1

BytesLike = Any  # bytes, bytearray, memoryview, a contiguous numpy array: any buffer


def reply(request: Union[str, BytesLike]) -> str:
    """The reply line to one request, as ``price`` writes it, without its LF.

    The request is the whole input: a str (taken as UTF-8) or any bytes-like
    object (bytes, bytearray, memoryview, a contiguous numpy uint8 array), read
    in place. reply("2,3.4") is "Price: 30.00". Anything else is TypeError.
    """
    return _price.reply(request)


def replies(data: Union[str, BytesLike]) -> bytes:
    """The reply lines to a whole input, byte for byte as ``price-batch`` writes them.

    data is a str (taken as UTF-8) or any bytes-like object. Each line is
    answered; a line ends with LF, and bytes after the last LF are a last line,
    answered too. A UTF-8 byte order mark at the start is skipped, and UTF-16
    after its mark is answered as the same text in UTF-8, as price-batch does.
    replies(b"2,3.4\\n7,1\\n") is b"Price: 30.00\\nError in Area\\n".
    A call takes about its replies' length in memory besides its input (and,
    for UTF-16, the decoded text): the replies are written once, into the
    bytes returned, not written and copied.
    """
    return _price.replies(data)


def replies_into(data: BytesLike, out: BytesLike) -> Tuple[int, int]:
    """Writes the reply lines to the whole lines of data into out; returns (consumed, written).

    data is a bytes-like object, out a writable one (a bytearray, a memoryview
    of one, a numpy uint8 array) that does not overlap it. Lines are answered
    in order, as long as their replies fit out: consumed is the bytes of data
    whose lines were answered, written the bytes of replies at the start of
    out. A line is answered only once its LF is in data, so a loop passes the
    rest again with more bytes, and answers a last line without LF with
    reply() at the end of the input. Room for REPLY_MAX bytes answers at least
    one whole line. Byte order marks are the caller's: replies() reads them.
    """
    return _price.replies_into(data, out)


def of(area: int, quantity: Union[int, float]) -> float:
    """The price of the quantity in the area.

    The area is an integer (int, a numpy integer); the quantity a real number
    (int, float, a numpy number); other types are TypeError. Raises AreaError
    for an area code outside the tariff (0 to 4) and QuantityError for a
    quantity too large to be priced, infinite or NaN.

    The quantity is priced as a single-precision float, as ``price`` reads it:
    a Python float (a double) is rounded once to the nearest float32, so in rare
    cases its price differs from the reply to the same number written as text,
    which is rounded once from its decimal digits. reply() is exact for text.
    """
    return _price.of(area, quantity)


def _missing(values: "numpy.ndarray") -> "numpy.ndarray":
    """Where an object array holds None, pandas' NA or another missing marker."""
    import numpy

    try:
        import pandas
    except ImportError:
        return numpy.frompyfunc(lambda value: value is None, 1, 1)(values).astype(bool)
    return numpy.asarray(pandas.isna(values), dtype=bool)


def _as_array(values: Any, name: str) -> Tuple["numpy.ndarray", Any]:
    """values as a numpy array and where it is missing (None if nowhere), for
    pandas' nullable columns and object arrays too."""
    import numpy

    dtype = getattr(values, "dtype", None)
    numpy_dtype = getattr(dtype, "numpy_dtype", None)  # pandas' masked columns
    if numpy_dtype is not None and hasattr(values, "to_numpy"):
        import pandas

        missing = numpy.asarray(pandas.isna(values), dtype=bool)
        filler = numpy.nan if numpy_dtype.kind == "f" else 0
        return values.to_numpy(dtype=numpy_dtype, na_value=filler), missing
    array = numpy.asarray(values)
    if array.dtype.kind != "O":
        return array, None
    missing = _missing(array)
    present = array[~missing]
    import numbers

    kind = numbers.Integral if name == "areas" else numbers.Real
    for value in present.flat:
        if not isinstance(value, kind) or isinstance(value, (str, bytes)):
            raise TypeError(f"{name} must be {'integers' if kind is numbers.Integral else 'real numbers'}"
                            f", not {type(value).__name__}")
    filled = numpy.empty(array.shape, dtype=numpy.int64 if name == "areas" else numpy.float64)
    filled[missing] = 0 if name == "areas" else numpy.nan
    if name == "areas":
        # Python ints of any size: those beyond 64 bits are outside the tariff.
        filled[~missing] = [value if _INT32_MIN <= value <= _INT32_MAX else -1
                            for value in present.flat]
    else:
        filled[~missing] = [float(value) if abs(value) < 2.0**128 else numpy.inf
                            for value in present.flat]
    return filled, missing


def _area_codes(values: "numpy.ndarray") -> "numpy.ndarray":
    """32-bit area codes, -1 for one beyond 32 bits (outside the tariff too)."""
    import numpy

    if values.size == 0:  # an empty list is float64 to numpy
        return values.astype(numpy.int32)
    if values.dtype.kind not in "iub":
        raise TypeError(f"areas must be integers, not {values.dtype}")
    if values.dtype.kind == "b" or (values.dtype.kind == "i" and values.dtype.itemsize <= 4) or (
            values.dtype.kind == "u" and values.dtype.itemsize <= 2):
        return values.astype(numpy.int32, copy=False)
    if values.dtype.kind == "u":
        outside = values > numpy.uint64(_INT32_MAX)
    else:
        outside = (values < numpy.int64(_INT32_MIN)) | (values > numpy.int64(_INT32_MAX))
    codes = values.astype(numpy.int32)
    codes[outside] = -1
    return codes


def of_each(areas: Any, quantities: Any) -> Tuple["numpy.ndarray", "numpy.ndarray"]:
    """The prices of arrays of area codes and quantities, in one call to the library.

    areas and quantities are numpy arrays or what numpy takes (lists, pandas
    columns, pandas' nullable Int64 or boolean columns among them), of one
    shape or broadcast to one. Areas are integers, quantities real numbers
    (floats or integers, rounded once to float32); other types are TypeError.
    Returns (prices, statuses), of the inputs' broadcast shape: float32 prices,
    NaN where there is none, and uint8 statuses, 0 for a price, 1 for an area
    error (a missing area too), 2 for a quantity error (a missing quantity too).
    """
    import numpy

    area_values, areas_missing = _as_array(areas, "areas")
    quantity_values, quantities_missing = _as_array(quantities, "quantities")
    codes = _area_codes(area_values)
    if areas_missing is not None:
        codes = numpy.where(areas_missing, numpy.int32(-1), codes)
    if quantity_values.dtype.kind not in "iubf":
        raise TypeError(f"quantities must be real numbers, not {quantity_values.dtype}")
    with numpy.errstate(over="ignore", invalid="ignore"):  # too large: infinity, no price
        amounts = quantity_values.astype(numpy.float32, copy=False)
    if quantities_missing is not None:
        amounts = numpy.where(quantities_missing, numpy.float32(numpy.nan), amounts)
    codes, amounts = numpy.broadcast_arrays(codes, amounts)
    codes = numpy.ascontiguousarray(codes).reshape(codes.shape)
    amounts = numpy.ascontiguousarray(amounts).reshape(amounts.shape)
    prices = numpy.empty(codes.shape, dtype=numpy.float32)
    statuses = numpy.empty(codes.shape, dtype=numpy.uint8)
    _price._of_each(codes.reshape(-1), amounts.reshape(-1), prices.reshape(-1),
                    statuses.reshape(-1))
    return prices, statuses


def version() -> str:
    """The version of the library built into the module, "MAJOR.MINOR.PATCH"."""
    return _price.version()
