"""price.dask on a cluster in this process: the parts against price-batch's
output, the command's refusals and failures, and frames against of_each."""

import os
import socket
import subprocess
import sys
import time

import numpy
import pytest

import price

distributed = pytest.importorskip("distributed")
dask_dataframe = pytest.importorskip("dask.dataframe")
pandas = pytest.importorskip("pandas")
import price.dask  # noqa: E402  (after the skip: Dask is optional)

BATCH = os.environ.get("PRICE_BATCH")
needs_batch = pytest.mark.skipif(BATCH is None, reason="PRICE_BATCH names no price-batch")
# Until price.replies reads byte order marks, as price-batch does, files that
# start with one are answered as the bytes they are.
reads_marks = price.replies(b"\xef\xbb\xbf2,3.4") == b"Price: 30.00\n"
needs_marks = pytest.mark.xfail(not reads_marks, strict=True,
                                reason="price.replies does not read byte order marks")


@pytest.fixture(scope="module")
def client():
    with distributed.Client(processes=False, n_workers=2, threads_per_worker=2,
                            dashboard_address=None) as client:
        yield client


def batch_replies(paths):
    return subprocess.run([BATCH, *paths], capture_output=True, check=True, timeout=120).stdout


def parts_of(directory):
    names = sorted(os.listdir(directory))
    assert all(name.startswith("part-") for name in names), names
    return names, b"".join(open(os.path.join(directory, name), "rb").read() for name in names)


def write(directory, name, data):
    path = os.path.join(directory, name)
    with open(path, "wb") as file:
        file.write(data)
    return path


LINES = b"2,3.4\n7,1\r\n\n 4, 1e1 and more\n3,2\nx\n1,1e30\n0,-2\n" * 40
UTF16_TEXT = "2,3.4\n7,1\r\n\n3,2\n\u00e9,1\n4,10"

FILES = {
    "lines": [LINES],
    "no LF at the end": [LINES + b"3,2.3"],
    "files in turn, an empty one among them": [LINES + b"1,1", b"", b"2,3.4\n", b"7"],
    "a line longer than a block": [b"2," + b"0" * 300 + b"3.4\n" + LINES],
    "only LFs": [b"\n" * 120],
}
MARKED = {
    "UTF-8 mark": [b"\xef\xbb\xbf" + LINES, b"\xef\xbb\xbf2,3.4"],
    "UTF-16LE": [b"\xff\xfe" + (UTF16_TEXT * 8).encode("utf-16-le")],
    "UTF-16BE, then UTF-8": [b"\xfe\xff" + (UTF16_TEXT * 8).encode("utf-16-be"), LINES],
    "UTF-16LE, odd length": [b"\xff\xfe" + (UTF16_TEXT * 3).encode("utf-16-le") + b"\n"],
}


def check_parts_are_batchs(client, tmp_path, contents, blocksize):
    paths = [write(tmp_path, f"in{index}", data) for index, data in enumerate(contents)]
    output = tmp_path / "out"
    counts = price.dask.price_files(paths, output, client=client, blocksize=blocksize)
    names, replies = parts_of(output)
    assert replies == batch_replies(paths)
    assert len(counts) == len(names) and sum(counts) == replies.count(b"\n")
    assert names == [f"part-{number:05d}" for number in range(len(names))]


@needs_batch
@pytest.mark.parametrize("blocksize", [1, 2, 3, 7, 100, 1 << 20])
@pytest.mark.parametrize("name", FILES)
def test_parts_in_name_order_are_price_batchs_output(client, tmp_path, name, blocksize):
    check_parts_are_batchs(client, tmp_path, FILES[name], blocksize)


@needs_batch
@needs_marks
@pytest.mark.parametrize("blocksize", [1, 2, 3, 7, 100, 1 << 20])
@pytest.mark.parametrize("name", MARKED)
def test_marked_files_give_price_batchs_output(client, tmp_path, name, blocksize):
    check_parts_are_batchs(client, tmp_path, MARKED[name], blocksize)


def run_command(*arguments, timeout=120):
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [os.path.dirname(os.path.dirname(price.__file__)), os.environ.get("PYTHONPATH", "")]))
    return subprocess.run([sys.executable, "-m", "price.dask", *map(str, arguments)],
                          capture_output=True, env=environment, timeout=timeout)


@needs_batch
def test_command_on_a_local_cluster_writes_price_batchs_output(tmp_path):
    paths = [write(tmp_path, "a", LINES * 5000), write(tmp_path, "b", b"7,1\n3,2")]
    result = run_command("--output", tmp_path / "out", "--blocksize", 4096, *paths)
    assert result.returncode == 0, result.stderr
    assert parts_of(tmp_path / "out")[1] == batch_replies(paths)


def test_a_folder_holding_files_is_refused_and_left_as_it_was(tmp_path):
    path = write(tmp_path, "in", LINES)
    (tmp_path / "out").mkdir()
    write(tmp_path / "out", "part-00000", b"earlier\n")
    result = run_command("--output", tmp_path / "out", path)
    assert result.returncode == 2
    assert b"out: not empty" in result.stderr
    assert os.listdir(tmp_path / "out") == ["part-00000"]
    assert (tmp_path / "out" / "part-00000").read_bytes() == b"earlier\n"


@pytest.mark.parametrize("make_input, reason", [
    (lambda folder: folder / "missing", b"No such file or directory"),
    (lambda folder: folder, b"Is a directory"),
    (lambda folder: os.mkfifo(folder / "fifo") or folder / "fifo", b"not a regular file"),
])
def test_an_input_that_cannot_be_read_is_named_before_anything_runs(tmp_path, make_input, reason):
    good = write(tmp_path, "good", LINES)
    bad = make_input(tmp_path)
    result = run_command("--output", tmp_path / "out", good, bad)
    assert result.returncode == 1
    assert str(bad).encode() in result.stderr and reason in result.stderr
    assert not (tmp_path / "out").exists()


def test_an_unreachable_scheduler_fails_within_the_wait(tmp_path):
    with socket.socket() as unused:  # a port that nothing listens on once closed
        unused.bind(("127.0.0.1", 0))
        port = unused.getsockname()[1]
    path = write(tmp_path, "in", LINES)
    started = time.monotonic()
    result = run_command("--scheduler", f"tcp://127.0.0.1:{port}", "--timeout", 2,
                         "--output", tmp_path / "out", path, timeout=60)
    assert result.returncode == 1
    assert f"cannot reach the scheduler tcp://127.0.0.1:{port}".encode() in result.stderr
    assert time.monotonic() - started < 50


@pytest.mark.parametrize("arguments", [
    ["--output", "out"],  # no file
    ["in"],  # no --output
    ["--output", "out", "--blocksize", "0", "in"],
    ["--output", "out", "-"],
])
def test_a_bad_command_line_is_refused(tmp_path, arguments):
    result = subprocess.run([sys.executable, "-m", "price.dask", *arguments], cwd=tmp_path,
                            capture_output=True, timeout=60,
                            env=dict(os.environ, PYTHONPATH=os.path.dirname(
                                os.path.dirname(price.__file__))))
    assert result.returncode == 2 and b"usage:" in result.stderr
    assert os.listdir(tmp_path) == []


def test_a_failed_task_is_a_failure_not_a_partial_output(client, tmp_path, monkeypatch, capsys):
    answer = price.replies

    def failing(data):
        if b"fail" in data:
            raise OSError("a block that cannot be answered")
        return answer(data)

    monkeypatch.setattr(price, "replies", failing)
    path = write(tmp_path, "in", LINES * 10 + b"fail\n" + LINES * 10)
    with pytest.raises(OSError, match="a block that cannot be answered"):
        price.dask.price_files([path], tmp_path / "out", client=client, blocksize=100)
    assert price.dask.main(["--scheduler", client.scheduler.address, "--output",
                            str(tmp_path / "out2"), "--blocksize", "100", path]) == 1
    assert "a task failed, the output is incomplete: OSError: a block that cannot be answered" \
        in capsys.readouterr().err


def request_frame(count, generator):
    """Area codes in the tariff and out of it, quantities with a price and
    too large for one, and a column of the frame's own."""
    rng = numpy.random.default_rng(generator)
    return pandas.DataFrame({
        "order": numpy.arange(count),
        "area": rng.integers(-2, 7, count),
        "quantity": numpy.where(rng.random(count) < 0.02, 1e30, rng.random(count) * 500),
    })


def assert_priced_as_of_each(result, frame):
    prices, statuses = price.of_each(frame["area"], frame["quantity"])
    assert list(result.columns) == ["order", "area", "quantity", "price", "status"]
    assert result["price"].dtype == numpy.float32 and result["status"].dtype == numpy.uint8
    numpy.testing.assert_array_equal(result["price"].to_numpy(), prices)
    numpy.testing.assert_array_equal(result["status"].to_numpy(), statuses)
    pandas.testing.assert_frame_equal(result[["order", "area", "quantity"]], frame)
    assert {0, 1, 2} <= set(statuses.tolist())


def test_price_frame_is_of_each_on_the_whole_frame(client):
    frame = request_frame(10_000, 5)
    priced = price.dask.price_frame(dask_dataframe.from_pandas(frame, npartitions=7))
    assert list(priced.columns) == ["order", "area", "quantity", "price", "status"]
    assert_priced_as_of_each(client.compute(priced).result(), frame)


def test_price_imports_without_dask(tmp_path):
    # A path entry that makes dask and distributed missing, as where they are
    # not installed.
    (tmp_path / "sitecustomize.py").write_text(
        "import sys\nsys.modules['dask'] = None\nsys.modules['distributed'] = None\n")
    script = ("import price\n"
              "assert price.replies(b'2,3.4') == b'Price: 30.00\\n'\n"
              "try:\n    import price.dask\nexcept ImportError as error:\n    print(error)\n")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=60,
                            env=dict(os.environ, PYTHONPATH=os.pathsep.join(
                                [str(tmp_path), os.path.dirname(os.path.dirname(price.__file__))])))
    assert result.returncode == 0, result.stderr
    assert b"price.dask needs Dask" in result.stdout
