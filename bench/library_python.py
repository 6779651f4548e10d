"""The Python module against its baselines, interleaved rounds, each figure
the median, on one CPU (library.sh sets it):
  price.replies on 10^7 lines of the mix in memory, and price.replies_into
  over it through one reused 1 MiB buffer, against price-batch -T 1 < FILE >
  /dev/null on the same file: each side timed doing its own job, price-batch
  reading its input and writing its replies to a file that keeps nothing, the
  module answering bytes a caller holds with bytes it returns. Beside them,
  price.replies over the file mapped (mmap), which reads the file as
  price-batch does, and price.replies(open(FILE, "rb").read()), whose read
  into fresh memory is the caller's, the same whatever answers the bytes;
  the memory a price.replies call takes above what the process held before,
  its input read already, against its replies' length;
  price.of_each against the C call it makes (price_of_each through ctypes on
  libprice.so.1), on 10^7 elements;
  price.reply and price.of a call, against the same C call through ctypes
  (what the module did before it had a compiled part of its own).
    python3 library_python.py LINES_FILE PRICE_BATCH LIBPRICE"""

import ctypes
import mmap
import os
import resource
import statistics
import subprocess
import sys
import time

import numpy

import price

path, batch, libprice = sys.argv[1], sys.argv[2], sys.argv[3]


def read_file():
    with open(path, "rb") as source:
        return source.read()


def replies_to_mapped_file():
    with open(path, "rb") as source:
        with mmap.mmap(source.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
            return price.replies(mapped)


def most_memory():
    """The process's peak resident memory so far, in bytes (Linux counts KiB)."""
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


data = read_file()
before = most_memory()
answered_length = len(price.replies(data))
call_memory = most_memory() - before
expected = subprocess.run([batch, "-T", "1", path], capture_output=True, check=True).stdout
assert price.replies(data) == expected, "price.replies differs from price-batch"
assert replies_to_mapped_file() == expected, "price.replies of the mapped file differs"
window = bytearray(1 << 20)


def replies_into_window():
    done, view, written_total = 0, memoryview(data), 0
    while True:
        consumed, written = price.replies_into(view[done:], window)
        written_total += written
        done += consumed
        if consumed == 0:
            break
    if done != len(data):
        written_total += len(price.reply(view[done:])) + 1
    return written_total


assert replies_into_window() == len(expected)
generator = numpy.random.default_rng(28)
count = 10_000_000
areas = generator.integers(-1, 6, count).astype(numpy.int32)
quantities = (generator.integers(0, 100_000, count) / 100).astype(numpy.float32)
prices = numpy.empty(count, numpy.float32)
statuses = numpy.empty(count, numpy.uint8)
library = ctypes.CDLL(libprice)
c_each = library.price_of_each
c_each.argtypes = [ctypes.c_void_p] * 2 + [ctypes.c_size_t] + [ctypes.c_void_p] * 2
c_reply = library.price_reply
c_reply.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p]
c_reply.restype = ctypes.c_size_t
c_of = library.price_of
c_of.argtypes = [ctypes.c_int32, ctypes.c_float, ctypes.POINTER(ctypes.c_float)]
calls = 200_000
requests = [f"{i % 6},{i % 1000}.{i % 100:02d}" for i in range(calls)]
values = [(i % 6, (i % 100_000) / 100) for i in range(calls)]


def ctypes_replies():
    buffer = ctypes.create_string_buffer(price.REPLY_MAX)
    for request in requests:
        encoded = request.encode()
        length = c_reply(encoded, len(encoded), buffer)
        buffer.raw[:length - 1].decode("ascii")


def module_replies():
    reply = price.reply
    for request in requests:
        reply(request)


def ctypes_prices():
    result = ctypes.c_float()
    for area, quantity in values:
        c_of(area, quantity, ctypes.byref(result))
        result.value


def module_prices():
    of = price.of
    for area, quantity in values:
        try:
            of(area, quantity)
        except price.AreaError:
            pass


def batch_to_nothing():
    with open(path, "rb") as source, open(os.devnull, "wb") as nothing:
        subprocess.run([batch, "-T", "1"], stdin=source, stdout=nothing, check=True)


work = {
    "batch": batch_to_nothing,
    "replies": lambda: price.replies(data),
    "mapped_replies": replies_to_mapped_file,
    "read_replies": lambda: price.replies(read_file()),
    "replies_into": replies_into_window,
    "c_each": lambda: c_each(areas.ctypes.data, quantities.ctypes.data, count,
                             prices.ctypes.data, statuses.ctypes.data),
    "of_each": lambda: price.of_each(areas, quantities),
    "c_reply": ctypes_replies, "reply": module_replies,
    "c_of": ctypes_prices, "of": module_prices,
}
times = {name: [] for name in work}
for _ in range(7):
    for name, run in work.items():
        start = time.perf_counter()
        run()
        times[name].append(time.perf_counter() - start)
median = {name: statistics.median(values) for name, values in times.items()}
rows = [("price-batch -T 1 < FILE >/dev/null", "batch", "batch"),
        ("price.replies(data)", "replies", "batch"),
        ("price.replies_into, 1 MiB", "replies_into", "batch"),
        ("price.replies(FILE mapped)", "mapped_replies", "batch"),
        ("price.replies(FILE read)", "read_replies", "batch"),
        ("price_of_each (C, ctypes)", "c_each", "c_each"), ("price.of_each", "of_each", "c_each"),
        (f"price_reply x{calls} (ctypes)", "c_reply", "c_reply"),
        (f"price.reply x{calls}", "reply", "c_reply"),
        (f"price_of x{calls} (ctypes)", "c_of", "c_of"), (f"price.of x{calls}", "of", "c_of")]
print(f"{'':34} {'median':>11}  ratio  rounds' fastest to slowest, ms")
for label, name, base in rows:
    print(f"{label:34} {median[name] * 1e3:8.1f} ms  {median[name] / median[base]:.3f}"
          f"  {min(times[name]) * 1e3:.0f} to {max(times[name]) * 1e3:.0f}")
print(f"price.replies took {call_memory / 1e6:.1f} MB above its {len(data) / 1e6:.1f} MB input "
      f"for {answered_length / 1e6:.1f} MB of replies ({call_memory / answered_length:.2f}x)")
