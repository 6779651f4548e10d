"""The price module against the programs: each function, its errors and types."""

import math
import os
import random
import subprocess
import sys

import numpy
import pytest

import price


@pytest.mark.parametrize("request_, expected", [
    ("2,3.4", "Price: 30.00"),
    (b"2,3.4\n", "Price: 30.00"),
    (" 4, 1e1", "Price: 105.00"),
    ("7,1", "Error in Area"),
    ("x", "Error in Input"),
    ("", "Error in Input"),
    ("1,1e30", "Error in Quantity"),
])
def test_reply_is_the_programs_reply_without_its_lf(request_, expected):
    assert price.reply(request_) == expected


def generated_lines(count):
    rng = random.Random(28)
    lines = []
    for _ in range(count):
        area = rng.randint(-1, 5)
        kind = rng.random()
        if kind < 0.6:
            lines.append(f"{area},{rng.random() * 100:.2f}\n")
        elif kind < 0.8:
            lines.append(f"{area}, {rng.randint(0, 10**6)}\r\n")
        elif kind < 0.9:
            lines.append(f"{area},{rng.random() * 1e8:.9g}\n")
        else:
            lines.append(rng.choice(["\n", "x\n", f"{area} ,1\n", f"{area},1e99\n", "2,3.4 kg\n"]))
    return "".join(lines).encode()


def test_replies_are_price_batchs():
    data = generated_lines(1_000_000) + b"3,2.3"  # and a last line without LF
    batch = os.environ["PRICE_BATCH"]  # the build's price-batch: never skipped for want of it
    expected = subprocess.run([batch], input=data, capture_output=True, check=True).stdout
    assert price.replies(data) == expected


PRICE_30 = b"Price: 30.00\n"


@pytest.mark.parametrize("data, expected", [
    # Replies many times longer than their lines: the room grows, again and again.
    (b"\n" * 300_000, b"Error in Input\n" * 300_000),
    (b"\n" * 100_000 + b"7,1", b"Error in Input\n" * 100_000 + b"Error in Area\n"),
    (b"2,3.4\n" * 20 + b"2,3.4", PRICE_30 * 21),  # the room grows for the last line
] + [
    # The last line without LF, its reply a little before, at and after the end
    # of a MiB of replies.
    (b"2,3.4\n" * count + b"7,1", PRICE_30 * count + b"Error in Area\n")
    for count in range((1 << 20) // len(PRICE_30) - 3, (1 << 20) // len(PRICE_30) + 3)
])
def test_replies_fill_their_room_to_its_end(data, expected):
    result = price.replies(data)
    assert result == expected
    assert type(result) is bytes and sys.getrefcount(result) == 2  # held here alone


def test_replies_to_nothing_are_nothing():
    assert price.replies(b"") == b""
    assert price.replies(b"\n") == b"Error in Input\n"
    assert price.replies(bytearray(b"1,1")) == b"Price: 10.00\n"


def test_of_prices_values_already_read():
    assert price.of(2, 3.4) == 30.0
    assert price.of(3, 2.3) == 28.0
    assert isinstance(price.of(0, 1), float)


@pytest.mark.parametrize("area, quantity, error", [
    (5, 1.0, price.AreaError),
    (-1, 1.0, price.AreaError),
    (2**32 + 2, 1.0, price.AreaError),  # not taken as area 2
    (2, math.inf, price.QuantityError),
    (2, math.nan, price.QuantityError),
    (2, 1e30, price.QuantityError),
])
def test_of_raises_value_errors(area, quantity, error):
    with pytest.raises(error):
        price.of(area, quantity)
    assert issubclass(error, ValueError)


def test_of_each_prices_arrays_as_of_does():
    areas = numpy.array([2, 7, 3, -1, 4, 0, 2**40], dtype=numpy.int64)
    quantities = numpy.array([3.4, 1, 2.3, 1, 1e30, 0.01, 1])
    prices, statuses = price.of_each(areas, quantities)
    assert prices.dtype == numpy.float32 and statuses.dtype == numpy.uint8
    assert statuses.tolist() == [0, 1, 0, 1, 2, 0, 1]
    for area, quantity, price_, status in zip(areas, quantities, prices, statuses):
        if status == 0:
            assert price_ == price.of(int(area), float(quantity))
        else:
            assert math.isnan(price_)


def test_of_each_takes_lists_and_broadcasts():
    prices, statuses = price.of_each([0, 1, 2], 1)
    assert prices.tolist() == [10.0, 10.0, 15.0]
    assert statuses.tolist() == [0, 0, 0]
    prices, statuses = price.of_each([], [])
    assert prices.shape == (0,) and statuses.shape == (0,)


def test_of_each_refuses_areas_that_are_not_integers():
    with pytest.raises(TypeError):
        price.of_each([2.5], [1])


def test_version_is_the_librarys():
    assert price.version().count(".") == 2
