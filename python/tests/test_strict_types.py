"""The module's types: what each function takes, what it refuses with
TypeError, and the answers price gives for what it takes."""

import math

import numpy
import pytest

import price


@pytest.mark.parametrize("request_", [
    "2,3.4", b"2,3.4", bytearray(b"2,3.4"), memoryview(b"x2,3.4")[1:],
    numpy.frombuffer(b"2,3.4", dtype=numpy.uint8),
])
def test_reply_takes_str_and_every_bytes_like(request_):
    assert price.reply(request_) == "Price: 30.00"
    assert price.replies(request_) == b"Price: 30.00\n"


@pytest.mark.parametrize("request_", [5, 10**10, [50, 44, 51], None, 2.5,
                                      memoryview(b"2,3.4")[::2]])
def test_reply_refuses_what_is_not_text(request_):
    with pytest.raises(TypeError):
        price.reply(request_)
    with pytest.raises(TypeError):
        price.replies(request_)


def test_replies_into_fills_a_reused_buffer_in_windows():
    lines = b"".join(b"%d,%d.%02d\n" % (i % 6, i % 1000, i % 100) for i in range(200_000))
    data = lines + b"3,2.3"
    out = bytearray(64 * 1024)
    done, pieces = 0, []
    while True:
        consumed, written = price.replies_into(memoryview(data)[done:], out)
        pieces.append(bytes(out[:written]))
        done += consumed
        if consumed == 0:
            break
    pieces.append(price.reply(data[done:]).encode() + b"\n")
    assert b"".join(pieces) == price.replies(data)
    assert done == len(lines)


def test_replies_into_writes_no_further_than_its_room():
    out = numpy.full(20, 0xAA, dtype=numpy.uint8)
    assert price.replies_into(b"2,3.4\n2,3.4\n", out[:13]) == (6, 13)
    assert bytes(out[:13]) == b"Price: 30.00\n" and (out[13:] == 0xAA).all()
    assert price.replies_into(b"2,3.4\n", out[:12]) == (0, 0)


@pytest.mark.parametrize("data, out", [("2,3.4\n", bytearray(32)), (b"2,3.4\n", b" " * 32),
                                       (b"2,3.4\n", 32)])
def test_replies_into_refuses_str_and_buffers_it_cannot_write(data, out):
    with pytest.raises(TypeError):
        price.replies_into(data, out)


def test_replies_into_refuses_an_out_over_its_data():
    shared = bytearray(b"2,3.4\n" * 10)
    with pytest.raises(ValueError):
        price.replies_into(memoryview(shared)[:30], memoryview(shared)[20:])


@pytest.mark.parametrize("area", [2, numpy.int8(2), numpy.int64(2), numpy.uint64(2), True + 1])
@pytest.mark.parametrize("quantity", [3.4, numpy.float32(3.4), numpy.float64(3.4), 4, numpy.int16(4)])
def test_of_takes_integers_and_real_numbers(area, quantity):
    assert price.of(area, quantity) == 30.0


@pytest.mark.parametrize("area, quantity", [
    (2.9, 1), (numpy.float64(2), 1), ("2", 1), ("٢", 1), (None, 1),
    (2, "3_4"), (2, "3.4"), (2, None), (2, 1j), (2, numpy.complex64(1)), (2, b"1"),
])
def test_of_refuses_other_types(area, quantity):
    with pytest.raises(TypeError):
        price.of(area, quantity)


@pytest.mark.parametrize("area, quantity, error", [
    (2**31, 1, price.AreaError), (-(2**31) - 1, 1, price.AreaError),
    (2**64 + 2, 1, price.AreaError), pytest.param(10**5000, 1, price.AreaError, id="10**5000"),
    (2, 10**400, price.QuantityError), (2, 2**64, price.QuantityError),
    (2, 2**31, price.QuantityError), (2, -(10**40), price.QuantityError),
    (2, 1e300, price.QuantityError), (2, -math.inf, price.QuantityError),
    (2, numpy.float64(1e39), price.QuantityError),
])
def test_of_refuses_what_has_no_price_with_a_short_message(area, quantity, error):
    with pytest.raises(error) as raised:
        price.of(area, quantity)
    assert len(str(raised.value)) < 80


@pytest.mark.parametrize("quantity, text", [
    (3.006, "3.006"),  # 300.6 hundredths: 3 units, where 3.01 would be 4
    (3.004, "3.004"), (0.001, "0.001"), (2.999, "2.999"), (16777217, "16777217"),
    (-0.5, "-0.5"), (21474834, "21474834"),
])
def test_of_prices_the_quantity_given_not_a_rounded_one(quantity, text):
    assert f"Price: {price.of(2, quantity):.2f}" == price.reply(f"2,{text}")


INTEGER_DTYPES = [numpy.int8, numpy.int16, numpy.int32, numpy.int64,
                  numpy.uint8, numpy.uint16, numpy.uint32, numpy.uint64]


@pytest.mark.parametrize("dtype", INTEGER_DTYPES)
def test_of_each_takes_every_integer_dtype_and_refuses_areas_beyond_32_bits(dtype):
    info = numpy.iinfo(dtype)
    # Each area code that 2 is congruent to modulo 2^32 or 2^16, where the dtype holds it.
    values = [2, 7, info.max, info.min] + [value for value in
                                           (2**32 + 2, 2**16 + 2, 2**31 + 2, -(2**32) + 2,
                                            -(2**31) - 1, 2**63 + 2)
                                           if info.min <= value <= info.max]
    areas = numpy.array(values, dtype=dtype)
    prices, statuses = price.of_each(areas, 3.4)
    expected = [0 if 0 <= value <= 4 else 1 for value in values]
    assert statuses.tolist() == expected, values
    assert prices[0] == 30.0


def test_of_each_takes_pandas_nullable_columns():
    import pandas
    frame = pandas.DataFrame({
        "area": pandas.array([2, None, 3, 4], dtype="Int64"),
        "small": pandas.array([2, 2, 3, 4], dtype="UInt8"),
        "quantity": pandas.array([3.4, 1.0, None, 10], dtype="Float64"),
        "flag": pandas.array([True, False, None, True], dtype="boolean"),
    })
    prices, statuses = price.of_each(frame["area"], frame["quantity"])
    assert statuses.tolist() == [0, 1, 2, 0]
    assert prices[0] == 30.0 and math.isnan(prices[1]) and prices[3] == 105.0
    for column in ("small",):
        assert price.of_each(frame[column], 1)[1].tolist() == [0, 0, 0, 0]
    assert price.of_each(frame["flag"], 1)[1].tolist() == [0, 0, 1, 0]
    assert price.of_each(pandas.array([2, 3], dtype="Int32"), 1)[0].tolist() == [15.0, 15.0]


def test_of_each_gives_missing_values_no_price():
    prices, statuses = price.of_each(numpy.array([2, None, 3], dtype=object), [1, 1, None])
    assert statuses.tolist() == [0, 1, 2]
    assert math.isnan(prices[1]) and math.isnan(prices[2])


@pytest.mark.parametrize("areas, quantities", [
    ([2], ["3.4"]), ([2], numpy.array(["1"])), ([2], [1j]), ([2], numpy.array([1 + 0j])),
    (numpy.array([2], dtype=object), numpy.array([object()], dtype=object)),
    (["2"], [1]), ([2.5], [1]),
])
def test_of_each_refuses_quantities_and_areas_that_are_not_numbers(areas, quantities):
    with pytest.raises(TypeError):
        price.of_each(areas, quantities)


def test_of_each_gives_the_broadcast_shape_0_d_included():
    prices, statuses = price.of_each(2, 3.4)
    assert prices.shape == () and statuses.shape == () and prices == 30.0
    prices, statuses = price.of_each(numpy.array([[2], [3]]), [1, 2, 3])
    assert prices.shape == (2, 3) and statuses.shape == (2, 3)


def test_of_each_prices_huge_quantities_as_errors():
    prices, statuses = price.of_each([2, 2, 2], numpy.array([1e300, -1e300, 3.4]))
    assert statuses.tolist() == [2, 2, 0]
    prices, statuses = price.of_each([2, 2], [10**400, 1])
    assert statuses.tolist() == [2, 0]
