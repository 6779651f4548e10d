"""price.replies on request lines in memory against price-batch -T 1 on the
same file, and price.of_each against the C call it makes, on 10^7 elements;
interleaved rounds, each figure the median.
    python3 library_python.py LINES_FILE PRICE_BATCH"""

import ctypes
import statistics
import subprocess
import sys
import time

import numpy

import price

path, batch = sys.argv[1], sys.argv[2]
with open(path, "rb") as source:
    data = source.read()
expected = subprocess.run([batch, "-T", "1", path], capture_output=True, check=True).stdout
assert price.replies(data) == expected, "price.replies differs from price-batch"
generator = numpy.random.default_rng(28)
count = 10_000_000
areas = generator.integers(-1, 6, count).astype(numpy.int32)
quantities = (generator.integers(0, 100_000, count) / 100).astype(numpy.float32)
prices = numpy.empty(count, numpy.float32)
statuses = numpy.empty(count, numpy.uint8)
c_call = ctypes.CDLL("libprice.so.1").price_of_each
c_call.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p,
                   ctypes.c_void_p]
times = {"batch": [], "replies": [], "c": [], "of_each": []}


def timed(name, work):
    start = time.perf_counter()
    work()
    times[name].append(time.perf_counter() - start)


for _ in range(7):
    timed("batch", lambda: subprocess.run([batch, "-T", "1", path], stdout=subprocess.DEVNULL,
                                          check=True))
    timed("replies", lambda: price.replies(data))
    timed("c", lambda: c_call(areas.ctypes.data, quantities.ctypes.data, count,
                              prices.ctypes.data, statuses.ctypes.data))
    timed("of_each", lambda: price.of_each(areas, quantities))
median = {name: statistics.median(values) for name, values in times.items()}
print(f"price-batch -T 1   {median['batch'] * 1e3:8.1f} ms  1.000")
print(f"price.replies      {median['replies'] * 1e3:8.1f} ms  "
      f"{median['replies'] / median['batch']:.3f}")
print(f"price_of_each (C)  {median['c'] * 1e3:8.1f} ms  1.000")
print(f"price.of_each      {median['of_each'] * 1e3:8.1f} ms  {median['of_each'] / median['c']:.3f}")
