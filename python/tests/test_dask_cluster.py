"""price.dask on a cluster as one is run: a scheduler and three workers
started with the `dask scheduler` and `dask worker` commands, over TCP on
127.0.0.1, one worker killed by SIGKILL mid-run."""

import ctypes
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import time

import pytest

import price

distributed = pytest.importorskip("distributed")
dask_dataframe = pytest.importorskip("dask.dataframe")
import price.dask  # noqa: E402  (after the skip: Dask is optional)
from test_dask import assert_priced_as_of_each, batch_replies, parts_of, request_frame  # noqa: E402

DASK = shutil.which("dask")
pytestmark = [
    pytest.mark.skipif(DASK is None, reason="the dask command is not installed"),
    pytest.mark.skipif(os.environ.get("PRICE_BATCH") is None,
                       reason="PRICE_BATCH names no price-batch"),
]
WORKERS = 3
TIME_LIMIT = 300  # seconds of CPU for each process started here
FILE_LIMIT = 1 << 30  # bytes in any file a process started here writes
_PR_SET_PDEATHSIG = 1


def limited():
    """In a child before it runs: a CPU time limit, a cap on the files it
    writes, and SIGKILL should this test's process die first."""
    resource.setrlimit(resource.RLIMIT_CPU, (TIME_LIMIT, TIME_LIMIT))
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))
    ctypes.CDLL(None).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def environment(folder):
    """The workers (the dask command's Python, not necessarily this test's)
    import this price package, and it alone from where it is, through a
    link in folder; they load the same libprice."""
    os.symlink(os.path.dirname(price.__file__), folder / "price")
    return dict(os.environ, PYTHONPATH=os.pathsep.join(
        [str(folder), os.environ.get("PYTHONPATH", "")]))


class Cluster:
    def __init__(self, log_folder, environment):
        self.environment = environment
        self.address = f"tcp://127.0.0.1:{free_port()}"
        self.processes = []
        self.logs = log_folder
        self.start("scheduler", [DASK, "scheduler", "--host", "127.0.0.1", "--port",
                                 self.address.rsplit(":", 1)[1], "--no-dashboard"])
        self.workers = [
            self.start(f"worker{index}", [DASK, "worker", self.address, "--host", "127.0.0.1",
                                          "--nthreads", "1", "--no-nanny", "--no-dashboard",
                                          "--death-timeout", "60"])
            for index in range(WORKERS)]

    def start(self, name, command):
        log = open(self.logs / f"{name}.log", "wb")
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, env=self.environment,
                                   preexec_fn=limited)
        log.close()
        self.processes.append(process)
        return process

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        for process in self.processes:
            process.wait(timeout=60)


@pytest.fixture
def cluster(tmp_path):
    logs = tmp_path / "logs"
    logs.mkdir()
    (tmp_path / "site").mkdir()
    cluster = Cluster(logs, environment(tmp_path / "site"))
    try:
        with distributed.Client(cluster.address, timeout=60) as client:
            client.wait_for_workers(WORKERS, timeout=120)
        yield cluster
    finally:
        cluster.stop()


def kill(worker):
    worker.send_signal(signal.SIGKILL)
    assert worker.wait(timeout=60) == -signal.SIGKILL


def test_a_worker_killed_mid_run_loses_no_reply(cluster, tmp_path):
    first = tmp_path / "a"
    subprocess.run(["awk", "-v", "n=3000000", "-f", os.path.join(
        os.path.dirname(__file__), "..", "..", "bench", "request_mix.awk")],
        stdout=open(first, "wb"), check=True, timeout=120)
    last = tmp_path / "b"
    last.write_bytes(b"2,3.4\n7,1\n3,2")  # no LF at the end
    output = tmp_path / "out"
    command = subprocess.Popen(
        [sys.executable, "-m", "price.dask", "--scheduler", cluster.address, "--output",
         str(output), "--blocksize", "65536", str(first), str(last)],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=cluster.environment,
        preexec_fn=limited)
    try:
        deadline = time.monotonic() + 120
        while not (output.is_dir() and any(name.startswith("part-")
                                           for name in os.listdir(output))):
            assert command.poll() is None, command.communicate()
            assert time.monotonic() < deadline, "no part was written"
            time.sleep(0.002)
        kill(cluster.workers[0])
        written_before = sum(name.startswith("part-") for name in os.listdir(output))
        _, errors = command.communicate(timeout=240)
    finally:
        if command.poll() is None:
            command.kill()
            command.wait()
    assert command.returncode == 0, errors
    assert written_before < len(os.listdir(output)), "the run ended before the worker was killed"
    assert parts_of(output)[1] == batch_replies([first, last])


def test_a_frame_priced_with_a_worker_killed_is_of_each_on_the_whole_frame(cluster):
    frame = request_frame(400_000, 9)
    with distributed.Client(cluster.address, timeout=60) as client:
        priced = price.dask.price_frame(dask_dataframe.from_pandas(frame, npartitions=40))
        persisted = client.persist(priced)
        distributed.wait(client.futures_of(persisted), return_when="FIRST_COMPLETED", timeout=120)
        kill(cluster.workers[0])  # with the partitions it holds
        assert_priced_as_of_each(client.compute(persisted).result(timeout=240), frame)
