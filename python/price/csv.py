"""python3 -m price.csv [--area NAME] [--quantity NAME] [FILE]

Reads CSV from FILE (or standard input, also for "-"): a header row, then
rows, quoted cells with commas and line breaks, CR LF or LF line ends, a UTF-8
byte order mark. Writes each row back on standard output, its cells unchanged
(bytes that are not UTF-8 too), with one more cell, the reply to its area and
quantity, and "reply" added to the header. The reply is price's to
AREA,QUANTITY when the area cell is wholly an integer and the quantity cell
wholly a decimal number (blanks around them allowed), else "Error in Input",
as it is for a row too short to hold both; a blank line is no row. The rows
stream through, priced a block at a time.
"""

from __future__ import annotations

import argparse
import csv
import io
import re
import sys
from typing import BinaryIO, Iterable, List, Optional, Sequence

import price

_BLANKS = " \t"
_INTEGER = re.compile(r"[ \t]*[+-]?[0-9]+[ \t]*")
_NUMBER = re.compile(r"[ \t]*[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?[ \t]*")
_NO_REQUEST = "Error in Input"
_ROWS_A_BLOCK = 8192
_MARK = "\ufeff"
_MARK_BYTES = _MARK.encode("utf-8")


def request_of(row: Sequence[str], area: int, quantity: int) -> Optional[str]:
    """The request line of a row, or None where its cells are not an area and a quantity."""
    if len(row) <= max(area, quantity):
        return None
    area_cell, quantity_cell = row[area], row[quantity]
    if _INTEGER.fullmatch(area_cell) is None or _NUMBER.fullmatch(quantity_cell) is None:
        return None
    return f"{area_cell.strip(_BLANKS)},{quantity_cell.strip(_BLANKS)}\n"


def replies_to(rows: Sequence[List[str]], area: int, quantity: int) -> List[str]:
    """The reply to each row, those with a request answered in one call."""
    requests = [request_of(row, area, quantity) for row in rows]
    lines = "".join(request for request in requests if request is not None)
    reply_lines = iter(price.replies(lines.encode("utf-8", "surrogateescape"))
                       .decode("ascii").splitlines())
    return [_NO_REQUEST if request is None else next(reply_lines) for request in requests]


def blocks(rows: Iterable[List[str]]) -> Iterable[List[List[str]]]:
    """The rows, blank lines left out, in blocks."""
    block: List[List[str]] = []
    for row in rows:
        if not row:
            continue
        block.append(row)
        if len(block) == _ROWS_A_BLOCK:
            yield block
            block = []
    if block:
        yield block


def add_replies(source: io.BufferedReader, sink: BinaryIO, area_name: str, quantity_name: str) -> int:
    """Copies the CSV from source to sink with the replies; the exit status."""
    # A byte order mark is read past, and written back; bytes that are not
    # UTF-8 are carried through as they are.
    mark = bytes(source.peek(len(_MARK_BYTES))[:len(_MARK_BYTES)]) == _MARK_BYTES
    text = io.TextIOWrapper(source, encoding="utf-8-sig", errors="surrogateescape", newline="")
    out = io.TextIOWrapper(sink, encoding="utf-8", errors="surrogateescape", newline="")
    csv.field_size_limit(sys.maxsize)  # a cell as long as it comes
    rows = csv.reader(text)
    header = next((row for row in rows if row), None)
    if header is None:
        print("price.csv: the input has no header row", file=sys.stderr)
        return 2
    names = list(header)
    columns = []
    for name in (area_name, quantity_name):
        if name not in names:
            print(f"price.csv: the header has no column {name!r}", file=sys.stderr)
            return 2
        columns.append(names.index(name))
    writer = csv.writer(out, lineterminator="\n")
    if mark:
        out.write(_MARK)
    writer.writerow(names + ["reply"])
    for block in blocks(rows):
        for row, reply in zip(block, replies_to(block, columns[0], columns[1])):
            writer.writerow(row + [reply])
    out.flush()
    out.detach()
    return 0


def main(arguments: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m price.csv",
        description="Adds to each row of a CSV file a last cell, the reply to its area and "
                    "quantity, and \"reply\" to its header.")
    parser.add_argument("--area", default="area", metavar="NAME",
                        help="the column of area codes (default: area)")
    parser.add_argument("--quantity", default="quantity", metavar="NAME",
                        help="the column of quantities (default: quantity)")
    parser.add_argument("file", nargs="?", default="-", metavar="FILE",
                        help="the CSV file (default: standard input)")
    options = parser.parse_args(arguments)
    try:
        if options.file == "-":
            return add_replies(sys.stdin.buffer, sys.stdout.buffer, options.area, options.quantity)
        with open(options.file, "rb") as source:
            return add_replies(source, sys.stdout.buffer, options.area, options.quantity)
    except BrokenPipeError:
        return 1
    except OSError as error:
        print(f"price.csv: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
