#!/bin/sh
# libprice's calls for many requests against their baselines, on one CPU
# (taskset -c ${PRICE_BENCH_CPU:-2}), in interleaved rounds
# (${PRICE_BENCH_ROUNDS:-7}):
#   price_replies over 10^7 lines of the request mix, held in memory
#   (library_replies.c) and read as a filter (doc/library.md's), and price_reply
#   once a line over the same lines in memory (library_reply_each.c), each
#   with the shared library (.so) and the static one (.a), against
#   price-batch -T 1 on the same file; beside them the callers' own parts,
#   with no library: the input read whole (library_floor_read.c) and its lines
#   walked with a fixed reply each (library_floor_each.c);
#   price_of_each against a loop of price_of (library_of_each.c);
#   the Python module (the build's, price._price) against price-batch -T 1,
#   the C call and ctypes calls (library_python.py, with numpy; PYTHON names
#   the Python, /usr/bin/python3 by default).
#   library.sh BUILD_DIR   (a default build, e.g. build; run from the checkout)
set -eu
build=$1
cpu=${PRICE_BENCH_CPU:-2}
rounds=${PRICE_BENCH_ROUNDS:-7}
here=$(dirname "$0")
dir=$(mktemp -d "${TMPDIR:-/tmp}/price-library-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cmake --build "$build" --target price-batch price_shared price_static interleaved_runs \
  price_python >/dev/null
library=$(cd "$build/src/library" && pwd)
headers="-O2 -Isrc/library/include"
shared="-L$library -lprice -Wl,-rpath,$library"
awk '/<!-- library-example: c-lines -->/ { on = 1; next } on && /^```c/ { inside = 1; next }
     inside && /^```/ { exit } inside { print }' doc/library.md >"$dir/filter.c"
# shellcheck disable=SC2086  # the flags are words
for program in replies reply_each; do
  cc -o "$dir/$program.so" "$here/library_$program.c" $headers $shared
  cc -o "$dir/$program.a" "$here/library_$program.c" $headers "$library/libprice.a"
done
# shellcheck disable=SC2086
cc -o "$dir/filter" "$dir/filter.c" $headers $shared
# shellcheck disable=SC2086
cc -o "$dir/of_each" "$here/library_of_each.c" $headers $shared
# shellcheck disable=SC2086
for floor in floor_read floor_each; do
  cc -o "$dir/$floor" "$here/library_$floor.c" $headers
done
printf '#!/bin/sh\nexec %s -T 1\n' "$(cd "$build" && pwd)/price-batch" >"$dir/price-batch-T1"
chmod +x "$dir/price-batch-T1"
awk -v n=10000000 -f "$here/request_mix.awk" >"$dir/mix"
"$build/price-batch" <"$dir/mix" >"$dir/replies"
for program in replies.so replies.a reply_each.so reply_each.a filter; do
  "$dir/$program" <"$dir/mix" | cmp - "$dir/replies"
done
taskset -c "$cpu" "$build/bench/interleaved_runs" "$rounds" "$dir/mix" "$dir/price-batch-T1" \
  "$dir/floor_read" "$dir/replies.so" "$dir/replies.a" "$dir/filter" \
  "$dir/floor_each" "$dir/reply_each.so" "$dir/reply_each.a"
taskset -c "$cpu" "$dir/of_each" 10000000 "$rounds"
python=${PYTHON:-/usr/bin/python3}
if "$python" -c 'import numpy' 2>/dev/null; then
  PYTHONPATH=$build/python taskset -c "$cpu" \
    "$python" "$here/library_python.py" "$dir/mix" "$build/price-batch" "$library/libprice.so.1"
fi
