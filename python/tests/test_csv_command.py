"""python3 -m price.csv, run as a user runs it: bytes in, bytes and status out."""

import os
import subprocess
import sys

import pytest

import price

COMMAND = [sys.executable, "-m", "price.csv"]


def run(data, *arguments):
    return subprocess.run(COMMAND + list(arguments), input=data, capture_output=True,
                          timeout=120, env=dict(os.environ))


@pytest.mark.parametrize("data, replied", [
    pytest.param(b'name,area,quantity\r\n"Smith, J",2,3.4\r\nLee,7,1\r\n'
                 b'"O\'Brien ""Pat""",4, 10\r\nDoe,3,\r\n',
                 b'name,area,quantity,reply\n"Smith, J",2,3.4,Price: 30.00\n'
                 b'Lee,7,1,Error in Area\n"O\'Brien ""Pat""",4, 10,Price: 105.00\n'
                 b'Doe,3,,Error in Input\n', id="quoted_cells_and_crlf"),
    pytest.param(b"\xef\xbb\xbfnote,quantity,area\n\n\"two\r\nlines\",3.4,2\n"
                 b"\xff\xfe not utf-8,1,0\n\n",
                 b"\xef\xbb\xbfnote,quantity,area,reply\n"
                 b"\"two\r\nlines\",3.4,2,Price: 30.00\n"
                 b"\xff\xfe not utf-8,1,0,Price: 10.00\n",
                 id="marks_line_breaks_blank_lines_and_other_bytes"),
])
def test_each_row_back_with_its_reply(data, replied):
    result = run(data)
    assert result.returncode == 0, result.stderr
    assert result.stdout == replied


@pytest.mark.parametrize("row, reply", [
    (b'2,"3,4"', b"Error in Input"),  # a decimal comma is no number
    (b"2,3.4 kg", b"Error in Input"), (b"2.5,1", b"Error in Input"), (b"x,1", b"Error in Input"),
    (b" 2 , 3.4 ", b"Price: 30.00"), (b"2,1e1", b"Price: 60.00"), (b"2,.5", b"Price: 15.00"),
    (b"2,inf", b"Error in Input"), (b"2,nan", b"Error in Input"), (b"\xd9\xa2,1", b"Error in Input"),
    (b"2", b"Error in Input"), (b"2,1e30", b"Error in Quantity"), (b"9,1", b"Error in Area"),
    (b"2,3_4", b"Error in Input"), (b"+2,+3.4", b"Price: 30.00"),
])
def test_a_cell_that_is_not_wholly_a_number_is_an_error_in_input(row, reply):
    result = run(b"area,quantity\n" + row + b"\n")
    assert result.returncode == 0, result.stderr
    out_row = result.stdout.split(b"\n")[1]
    assert out_row.endswith(b"," + reply), result.stdout


def test_columns_named_and_missing():
    result = run(b"a,q\n2,3.4\n", "--area", "a", "--quantity", "q")
    assert result.stdout == b"a,q,reply\n2,3.4,Price: 30.00\n"
    result = run(b"a,q\n2,3.4\n")
    assert result.returncode == 2 and b"area" in result.stderr and result.stdout == b""


def test_a_file_and_many_rows_priced_in_blocks(tmp_path):
    rows = [f"{i % 7},{i % 1000}.{i % 100:02d}" for i in range(50_000)]
    path = tmp_path / "requests.csv"
    path.write_text("area,quantity\n" + "\n".join(rows) + "\n")
    result = run(b"", str(path))
    assert result.returncode == 0, result.stderr
    out = result.stdout.decode().split("\n")
    expected = price.replies("\n".join(rows)).decode().split("\n")
    assert out[1:-1] == [f"{row},{reply}" for row, reply in zip(rows, expected)]
