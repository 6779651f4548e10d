"""The price rule on a Dask cluster: files of request lines, and DataFrames.

price_files() answers files of request lines on a Dask cluster and writes the
replies there, by the workers, as part files: DIR/part-00000, part-00001, ...
whose concatenation in name order is what ``price-batch FILE...`` writes.
price_frame() adds a price and a status column to a Dask DataFrame, priced
with price.of_each partition by partition. ``python3 -m price.dask`` is the
command for files.

The files are split at line ends into blocks of about ``blocksize`` bytes;
each block is read, answered with price.replies and written by the task that
answers it, under a temporary name renamed when whole, so a task run again
(its worker lost, or run twice) writes the same part again, and a part is
there whole or not at all. Only a count of replies a part comes back to the
client. The input files and the output folder are paths that the client and
every worker see alike: a shared file system, or one machine.

Dask (Debian's python3-distributed, or the ``dask`` extra) is needed here
alone: ``import price`` works without it.
"""

from __future__ import annotations

import argparse
import os
import stat
import sys
import uuid
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, BinaryIO, List, Optional, Sequence

try:
    import distributed
except ImportError as missing:  # pragma: no cover - depends on the installation
    raise ImportError("price.dask needs Dask's distributed scheduler: pip install 'price[dask]', "
                      "or apt-get install python3-distributed") from missing

import price

if TYPE_CHECKING:
    import dask.dataframe

__all__ = ["DEFAULT_BLOCKSIZE", "InputError", "OutputError", "PART_PREFIX", "main", "price_files",
           "price_frame"]

DEFAULT_BLOCKSIZE = 16 << 20
PART_PREFIX = "part-"
_TEMPORARY_SUFFIX = ".tmp"
_SCAN = 64 << 10  # how much is read at a time when looking for a line end


@dataclass(frozen=True)
class _Text:
    """How a file's lines end: a LF byte, or a UTF-16 LF code unit at an
    even offset, after the file's mark, which a block that does not start
    the file is given so that it is read as the same text."""

    line_end: bytes = b"\n"
    mark: bytes = b""

    @property
    def unit(self) -> int:
        return len(self.line_end)


def _text_of(start: bytes) -> _Text:
    if start[:2] == b"\xff\xfe":
        return _Text(b"\n\x00", start[:2])
    if start[:2] == b"\xfe\xff":
        return _Text(b"\x00\n", start[:2])
    return _Text()  # UTF-8 (its mark, if any, is at the start of the first block alone)


@dataclass(frozen=True)
class _Block:
    """A part to write: the lines of a file that start in [offset, offset + length)."""

    path: str
    size: int
    offset: int
    length: int
    text: _Text
    part: str


def _line_start(file: BinaryIO, position: int, size: int, text: _Text) -> int:
    """The first line start at or after position: 0, the end of the file, or
    just after a line end."""
    if position <= 0:
        return 0
    if position >= size:
        return size
    unit = text.unit
    # A line starts at position itself when a line end comes just before it.
    search = position - unit
    search -= search % unit  # code units are at even offsets in UTF-16
    while search < size:
        file.seek(search)
        piece = file.read(min(_SCAN, size - search) + unit - 1)
        if not piece:
            break
        found = piece.find(text.line_end)
        while found != -1 and (found % unit != 0 or search + found + unit < position):
            found = piece.find(text.line_end, found + 1)
        if found != -1:
            return search + found + unit
        search += _SCAN
    return size


def _count_replies(replies: bytes) -> int:
    """The reply lines, counted a window at a time with numpy (bytes.count
    takes several times as long), or with bytes.count where there is none."""
    try:
        import numpy
    except ImportError:
        return replies.count(b"\n")
    view = numpy.frombuffer(replies, dtype=numpy.uint8)
    return sum(int(numpy.count_nonzero(view[start:start + _SCAN * 16] == 10))
               for start in range(0, len(view), _SCAN * 16))


def _write_part(directory: str, part: str, replies: bytes) -> None:
    """Writes the part under a temporary name of its own, then renames it:
    the part is there whole or not at all, and a second writer of the same
    part replaces it with the same bytes."""
    temporary = os.path.join(directory, f".{part}.{uuid.uuid4().hex}{_TEMPORARY_SUFFIX}")
    try:
        with open(temporary, "wb") as out:
            out.write(replies)
        os.replace(temporary, os.path.join(directory, part))
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def _reply_to_block(block: _Block, directory: str) -> int:
    """A task: reads the block's lines, writes their replies as the part.
    Returns the number of replies."""
    with open(block.path, "rb") as file:
        start = _line_start(file, block.offset, block.size, block.text)
        end = _line_start(file, block.offset + block.length, block.size, block.text)
        file.seek(start)
        lines = file.read(end - start)
    if len(lines) != end - start:
        raise OSError(f"{block.path}: the file became shorter while it was read")
    if not lines:  # a block within a line longer than it
        replies = b""
    else:
        if start > 0 and block.text.mark:
            lines = block.text.mark + lines
        replies = price.replies(lines)
    _write_part(directory, block.part, replies)
    return _count_replies(replies)


class InputError(OSError):
    """An input file that cannot be read, named in the message."""


class OutputError(OSError):
    """An output folder that cannot be used, named in the message."""


def _blocks(paths: Sequence[str], blocksize: int) -> List[_Block]:
    """The blocks of the files, in input order, each file checked first."""
    pending = []
    for path in paths:
        path = os.fspath(path)
        try:
            # Asked before it is opened: opening a FIFO would wait for a writer.
            status = os.stat(path)
            if not stat.S_ISREG(status.st_mode) and not stat.S_ISDIR(status.st_mode):
                raise InputError(f"{path}: not a regular file (only files can be shared with "
                                 "the workers)")
            with open(path, "rb") as file:
                text = _text_of(file.read(2))
        except InputError:
            raise
        except OSError as error:
            raise InputError(f"{path}: {error.strerror or error}") from error
        # A UTF-16 file is split at even offsets, so that a search from a
        # block's start sees whole code units.
        step = blocksize + blocksize % text.unit
        count = (status.st_size + step - 1) // step
        pending += [(os.path.abspath(path), status.st_size, index * step, step, text)
                    for index in range(count)]
    width = max(5, len(str(len(pending) - 1)))
    return [_Block(path, size, offset, length, text, f"{PART_PREFIX}{number:0{width}d}")
            for number, (path, size, offset, length, text) in enumerate(pending)]


def _check_empty_output(directory: str) -> None:
    try:
        os.makedirs(directory, exist_ok=True)
        entries = os.listdir(directory)
    except OSError as error:
        raise OutputError(f"{directory}: {error.strerror or error}") from error
    if entries:
        raise FileExistsError(f"{directory}: not empty; the parts go to an empty folder")


def _finish_output(directory: str, parts: Sequence[str]) -> None:
    """Removes what workers lost mid-write left, then checks that the folder
    holds the parts and nothing else."""
    expected = set(parts)
    for name in os.listdir(directory):
        if name.startswith(f".{PART_PREFIX}") and name.endswith(_TEMPORARY_SUFFIX):
            try:
                os.unlink(os.path.join(directory, name))
            except FileNotFoundError:
                pass
    found = set(os.listdir(directory))
    if found != expected:
        missing = sorted(expected - found)
        extra = sorted(found - expected)
        raise OutputError(f"{directory}: the parts are not all there as written "
                          f"(missing: {missing[:5]}, not parts: {extra[:5]})")


def _local_client() -> distributed.Client:
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    cluster = distributed.LocalCluster(n_workers=cores or 1, threads_per_worker=1,
                                       dashboard_address=None)
    return distributed.Client(cluster)


def price_files(paths: Sequence[str], output: str, *, client: Optional[distributed.Client] = None,
                blocksize: int = DEFAULT_BLOCKSIZE) -> List[int]:
    """Answers the request lines of the files on a Dask cluster, the replies
    written by the workers as part files in the folder output.

    The folder must be empty (it is made if need be); at the end it holds
    part-00000, part-00001, ... (wider numbers when there are more than
    100000), whose concatenation in name order is ``price-batch`` PATHS...'s
    output, and nothing else. The files are split at line ends into blocks of
    about blocksize bytes, one task and one part a block (a file of no bytes
    has none); a UTF-16 file is split at its own line ends.

    client is the Dask client to run on: by default the current one, or a
    LocalCluster of one single-threaded worker a core, made for this call
    and closed after it. Returns the number of replies in each part, in
    order: the replies themselves stay where they are written.

    Raises InputError for a file that cannot be read, FileExistsError for an
    output folder that holds files, OutputError for one that cannot be used,
    and the task's own exception for a block that could not be answered.
    """
    if blocksize < 1:
        raise ValueError(f"blocksize must be at least 1, not {blocksize}")
    output = os.path.abspath(os.fspath(output))
    blocks = _blocks(paths, blocksize)
    _check_empty_output(output)
    own_client = None
    if client is None:
        try:
            client = distributed.get_client()
        except ValueError:
            client = own_client = _local_client()
    try:
        run = uuid.uuid4().hex
        futures = [client.submit(_reply_to_block, block, output, key=f"price-{block.part}-{run}",
                                 pure=False) for block in blocks]
        try:
            counts: List[int] = client.gather(futures)
        except BaseException:
            client.cancel(futures)  # the tasks not yet run: the output is incomplete anyway
            raise
    finally:
        if own_client is not None:
            cluster = own_client.cluster
            own_client.close()
            if cluster is not None:
                cluster.close()
    _finish_output(output, [block.part for block in blocks])
    return counts


def _price_partition(partition: Any, area: str, quantity: str, price_column: str,
                     status_column: str) -> Any:
    prices, statuses = price.of_each(partition[area].to_numpy(), partition[quantity].to_numpy())
    return partition.assign(**{price_column: prices, status_column: statuses})


def price_frame(frame: "dask.dataframe.DataFrame", area: str = "area",
                quantity: str = "quantity", *, price_column: str = "price",
                status_column: str = "status") -> "dask.dataframe.DataFrame":
    """The frame with a price and a status column, from its area and
    quantity columns, by price.of_each partition by partition.

    The price column is float32, NaN where there is no price; the status
    column uint8: 0 for a price, 1 for an area error, 2 for a quantity error.
    Lazy, as Dask frames are: nothing runs until it is computed.
    """
    import numpy
    import pandas

    meta = frame._meta.assign(**{price_column: pandas.Series(dtype=numpy.float32),
                                 status_column: pandas.Series(dtype=numpy.uint8)})
    return frame.map_partitions(_price_partition, area, quantity, price_column, status_column,
                                meta=meta)


def _arguments(argv: Optional[Sequence[str]]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python3 -m price.dask",
        description="Answers files of request lines on a Dask cluster; the workers write the "
        "replies to DIR/part-00000, part-00001, ..., which in name order are what "
        "price-batch FILE... writes.")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the Dask scheduler, as tcp://HOST:PORT (default: a local cluster "
                        "of one worker a core)")
    parser.add_argument("--output", metavar="DIR", required=True,
                        help="an empty folder, made if need be, that every worker sees")
    parser.add_argument("--blocksize", metavar="BYTES", type=int, default=DEFAULT_BLOCKSIZE,
                        help=f"bytes of requests a part (default {DEFAULT_BLOCKSIZE})")
    parser.add_argument("--timeout", metavar="SECONDS", type=float, default=30.0,
                        help="how long to wait for the scheduler (default 30)")
    parser.add_argument("files", metavar="FILE", nargs="+", help="files of request lines")
    arguments = parser.parse_args(argv)
    if arguments.blocksize < 1:
        parser.error(f"--blocksize must be at least 1, not {arguments.blocksize}")
    if arguments.timeout <= 0:
        parser.error(f"--timeout must be positive, not {arguments.timeout}")
    if "-" in arguments.files:
        parser.error("standard input cannot be shared with the workers: name files")
    return arguments


def main(argv: Optional[Sequence[str]] = None) -> int:
    """``python3 -m price.dask``: 0 when every part is written, 1 when an
    input, the scheduler or a task fails, 2 for a bad command line or an
    output folder that holds files."""
    arguments = _arguments(argv)
    name = "price.dask"
    try:
        client = None
        if arguments.scheduler is not None:
            try:
                client = distributed.Client(arguments.scheduler, timeout=arguments.timeout)
            except (OSError, TimeoutError) as error:
                print(f"{name}: cannot reach the scheduler {arguments.scheduler} within "
                      f"{arguments.timeout:g} s: {error}", file=sys.stderr)
                return 1
        try:
            counts = price_files(arguments.files, arguments.output, client=client,
                                 blocksize=arguments.blocksize)
        finally:
            if client is not None:
                client.close()
    except FileExistsError as error:
        print(f"{name}: {error}", file=sys.stderr)
        return 2
    except (InputError, OutputError) as error:
        print(f"{name}: {error}", file=sys.stderr)
        return 1
    except Exception as error:  # a task that failed: its exception, as Dask raises it
        print(f"{name}: a task failed, the output is incomplete: {type(error).__name__}: {error}",
              file=sys.stderr)
        return 1
    print(f"{name}: {sum(counts)} replies in {len(counts)} parts in {arguments.output}",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    # The tasks are this module's functions under its own name, price.dask,
    # which workers import, not __main__.
    from price.dask import main as _main

    sys.exit(_main())
