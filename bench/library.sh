#!/bin/sh
# libprice's calls for many requests against their baselines, on one CPU
# (taskset -c ${PRICE_BENCH_CPU:-2}), in interleaved rounds:
#   price_replies over 10^7 lines of the request mix, held in memory
#   (library_replies.c) and read as a filter (the README's), and price_reply
#   once a line over the same lines in memory (library_reply_each.c), against
#   price-batch -T 1 on the same file;
#   price_of_each against a loop of price_of (library_of_each.c);
#   the Python module's price.replies and price.of_each against price-batch
#   -T 1 and the C call (library_python.py, with numpy; PYTHON names the
#   Python, /usr/bin/python3 by default).
#   library.sh BUILD_DIR   (a default build, e.g. build; run from the checkout)
set -eu
build=$1
cpu=${PRICE_BENCH_CPU:-2}
here=$(dirname "$0")
dir=$(mktemp -d "${TMPDIR:-/tmp}/price-library-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cmake --build "$build" --target price-batch price_shared interleaved_runs >/dev/null
library=$(cd "$build/src/library" && pwd)
flags="-O2 -Isrc/library/include -L$library -lprice -Wl,-rpath,$library"
# shellcheck disable=SC2086  # the flags are words
cc -o "$dir/in_memory" "$here/library_replies.c" $flags
# shellcheck disable=SC2086
cc -o "$dir/reply_each" "$here/library_reply_each.c" $flags
awk '/<!-- library-example: c-lines -->/ { on = 1; next } on && /^```c/ { inside = 1; next }
     inside && /^```/ { exit } inside { print }' README.md >"$dir/filter.c"
# shellcheck disable=SC2086
cc -o "$dir/filter" "$dir/filter.c" $flags
# shellcheck disable=SC2086
cc -o "$dir/of_each" "$here/library_of_each.c" $flags
printf '#!/bin/sh\nexec %s -T 1\n' "$(cd "$build" && pwd)/price-batch" >"$dir/price-batch-T1"
chmod +x "$dir/price-batch-T1"
awk -v n=10000000 -f "$here/request_mix.awk" >"$dir/mix"
"$build/price-batch" <"$dir/mix" >"$dir/replies"
"$dir/in_memory" <"$dir/mix" | cmp - "$dir/replies"
"$dir/reply_each" <"$dir/mix" | cmp - "$dir/replies"
"$dir/filter" <"$dir/mix" | cmp - "$dir/replies"
taskset -c "$cpu" "$build/bench/interleaved_runs" 7 "$dir/mix" "$dir/price-batch-T1" \
  "$dir/in_memory" "$dir/filter" "$dir/reply_each"
taskset -c "$cpu" "$dir/of_each"
python=${PYTHON:-/usr/bin/python3}
if "$python" -c 'import numpy' 2>/dev/null; then
  LD_LIBRARY_PATH=$library PYTHONPATH=python taskset -c "$cpu" \
    "$python" "$here/library_python.py" "$dir/mix" "$build/price-batch"
fi
