"""price.replies on whole inputs against price-batch on the same bytes as its
standard input: byte order marks, UTF-16 in either order, and an input whose
last line is long."""

import os
import subprocess

import pytest

import price

BATCH = os.environ["PRICE_BATCH"]  # the build's price-batch: never skipped for want of it

TEXT = "2,3.4\r\n7,1\n 4, 1e1\n\nx\n3,2.3\n1,1e30\n٢,1\n3,2.3"


def batch_replies(data):
    return subprocess.run([BATCH], input=data, capture_output=True, check=True,
                          timeout=60).stdout


@pytest.mark.parametrize("data", [
    b"\xef\xbb\xbf" + TEXT.encode(),
    b"\xff\xfe" + TEXT.encode("utf-16-le"),
    b"\xfe\xff" + TEXT.encode("utf-16-be"),
    b"\xef\xbb\xbf", b"\xff\xfe", b"\xef\xbb", b"\xef\xbb\xbf\xef\xbb\xbf2,1",
    TEXT.encode(), b"",
])
def test_replies_to_a_whole_input_are_price_batchs(data):
    assert price.replies(data) == batch_replies(data)


@pytest.mark.parametrize("mark, encoding, data", [
    (b"\xff\xfe", "utf-16-le", TEXT.encode("utf-16-le") + b"\x00"),  # half a unit at the end
    (b"\xfe\xff", "utf-16-be", b"\xd8\x00\x002\x00,\x001\x00\n\xdc\x00"),  # lone surrogates
    (b"\xfe\xff", "utf-16-be", b"\xd8\x3d\xde\x00\x00\n\x002"),  # a pair, then a line
])
def test_utf16_that_is_not_well_formed_is_answered_as_its_text_with_replacements(mark, encoding,
                                                                               data):
    text = data.decode(encoding, errors="replace").encode()
    assert price.replies(mark + data) == batch_replies(text)


LINES = "2,3.4\n7,1\n1,250\n4,74.28\nx\n3,1e3\n0,9.04"


@pytest.mark.parametrize("data", [
    (LINES + "\n").encode() * 200_000 + b"2,1",  # replies larger than the room's pages start
    b"\n" * 1_000_000,  # replies 15 times the input: the room grows
    b"\xef\xbb\xbf" + (LINES + "\n").encode() * 200_000,
    b"\xff\xfe" + ((LINES + "\n") * 100_000).encode("utf-16-le"),
], ids=["lines", "outgrowing", "utf8-mark", "utf16"])
def test_replies_to_a_large_whole_input_are_price_batchs(data):
    assert price.replies(data) == batch_replies(data)


def test_a_str_with_a_mark_is_answered_as_its_utf8():
    assert price.replies("\ufeff2,3.4") == b"Price: 30.00\n"


def test_a_long_last_line_after_many_lines_is_answered_as_apart():
    # Its cost is pinned by price_replies' test past guard pages: no call
    # reads the far part of the last line while lines before it are left.
    lines = b"2,3.4\n" * 400_000
    last = b"2," + b"0" * (64 << 20) + b"3.4"
    assert price.replies(lines + last) == price.replies(lines) + b"Price: 30.00\n"
