"""The Python module against its baselines, interleaved rounds, each figure
the median, on one CPU (library.sh sets it):
  price.replies on 10^7 lines of the mix in memory, and price.replies_into
  over it through one reused 1 MiB buffer, against price-batch -T 1 on the
  same file;
  price.of_each against the C call it makes (price_of_each through ctypes on
  libprice.so.1), on 10^7 elements;
  price.reply and price.of a call, against the same C call through ctypes
  (what the module did before it had a compiled part of its own).
    python3 library_python.py LINES_FILE PRICE_BATCH LIBPRICE"""

import ctypes
import statistics
import subprocess
import sys
import time

import numpy

import price

path, batch, libprice = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, "rb") as source:
    data = source.read()
expected = subprocess.run([batch, "-T", "1", path], capture_output=True, check=True).stdout
assert price.replies(data) == expected, "price.replies differs from price-batch"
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


work = {
    "batch": lambda: subprocess.run([batch, "-T", "1", path], stdout=subprocess.DEVNULL,
                                    check=True),
    "replies": lambda: price.replies(data),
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
rows = [("price-batch -T 1", "batch", "batch"), ("price.replies", "replies", "batch"),
        ("price.replies_into, 1 MiB", "replies_into", "batch"),
        ("price_of_each (C, ctypes)", "c_each", "c_each"), ("price.of_each", "of_each", "c_each"),
        (f"price_reply x{calls} (ctypes)", "c_reply", "c_reply"),
        (f"price.reply x{calls}", "reply", "c_reply"),
        (f"price_of x{calls} (ctypes)", "c_of", "c_of"), (f"price.of x{calls}", "of", "c_of")]
for label, name, base in rows:
    print(f"{label:32} {median[name] * 1e3:8.1f} ms  {median[name] / median[base]:.3f}")
