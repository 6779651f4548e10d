#!/usr/bin/env bash
# price.dask on a cluster of this machine against price-batch alone: the
# realistic mix (request_mix.awk) answered to files on the same file system,
#   `price-batch -T 4 MIX > FILE`  against
#   `python3 -m price.dask --scheduler ADDRESS --output DIR MIX` on a scheduler
#   and W workers of one thread each (`dask worker --nthreads 1 --no-nanny`),
# for W = 4, 3, 2, 1, in interleaved rounds, each run's parts checked against
# price-batch's replies. The cluster's start-up (from `dask worker` to every
# worker connected) is timed apart, and the command's time includes its own
# start (Python, Dask's import, the connection), as a user sees it.
#   dask_files.sh BUILD_DIR   (a default build, e.g. build: its price-batch, and
#                             the Python package it stages with its compiled part)
# PRICE_BENCH_LINES sets the number of lines (10^8), PRICE_BENCH_ROUNDS the
# rounds (3; each figure the median), PRICE_BENCH_BLOCKSIZE the command's
# --blocksize (its default). The files are written under TMPDIR (/tmp).
set -euo pipefail
build=$(realpath "$1")
batch=$build/price-batch
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target price-batch price_python >/dev/null
# The workers, started from this shell, import the same package.
export PYTHONPATH=$build/python${PYTHONPATH:+:$PYTHONPATH}
python=/usr/bin/python3
lines=${PRICE_BENCH_LINES:-100000000}
rounds=${PRICE_BENCH_ROUNDS:-3}
blocksize=()
[[ -n ${PRICE_BENCH_BLOCKSIZE:-} ]] && blocksize=(--blocksize "$PRICE_BENCH_BLOCKSIZE")

dir=$(mktemp -d "${TMPDIR:-/tmp}/price-dask-bench-XXXXXX")
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap 'stop; rm -rf -- "$dir"' EXIT

now() { date +%s.%N; }
since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.3f", end - start }'; }
port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
address=tcp://127.0.0.1:$port
dask scheduler --host 127.0.0.1 --port "$port" --no-dashboard >"$dir/scheduler.log" 2>&1 &
pids+=($!)

awk -v n="$lines" -f "$here/request_mix.awk" >"$dir/mix"
echo "$lines lines of the mix, $(wc -c <"$dir/mix") bytes; $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$batch" -T 4 "$dir/mix" >"$dir/expected"

# workers_up COUNT: starts COUNT workers, waits until all are connected and
# sets startup to the seconds that took (in this shell, not a subshell, which
# would lose the workers' process ids).
workers_up() {
  local start index
  start=$(now)
  for ((index = 0; index < $1; index++)); do
    dask worker "$address" --host 127.0.0.1 --nthreads 1 --no-nanny --no-dashboard \
      >>"$dir/workers.log" 2>&1 &
    worker_pids+=($!)
    pids+=($!)
  done
  "$python" -c 'import sys, distributed
with distributed.Client(sys.argv[1], timeout=60) as client:
    client.wait_for_workers(int(sys.argv[2]), timeout=120)
    assert len(client.scheduler_info()["workers"]) == int(sys.argv[2])' "$address" "$1"
  startup=$(since "$start")
}
workers_down() {
  local pid
  for pid in "${worker_pids[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
  worker_pids=()
  # Until the scheduler has let them go.
  "$python" -c 'import sys, time, distributed
with distributed.Client(sys.argv[1], timeout=60) as client:
    while client.scheduler_info()["workers"]:
        time.sleep(0.1)' "$address"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A seconds
counts=(4 3 2 1)
for ((round = 1; round <= rounds; round++)); do
  for count in "${counts[@]}"; do
    start=$(now)
    "$batch" -T 4 "$dir/mix" >"$dir/replies"
    seconds[batch]+="$(since "$start") "
    rm -f "$dir/replies"
    worker_pids=()
    workers_up "$count"
    seconds[startup$count]+="$startup "
    start=$(now)
    "$python" -m price.dask --scheduler "$address" --output "$dir/out" "${blocksize[@]}" \
      "$dir/mix" 2>"$dir/command.log" || { cat "$dir/command.log" >&2; exit 1; }
    seconds[dask$count]+="$(since "$start") "
    # The command's own start: Python, Dask's import and the connection.
    start=$(now)
    "$python" -c 'import sys, distributed, price.dask
distributed.Client(sys.argv[1], timeout=60).close()' "$address"
    seconds[client]+="$(since "$start") "
    cat "$dir"/out/part-* | cmp -s - "$dir/expected" ||
      { echo "the parts of $count workers differ from price-batch's replies" >&2; exit 1; }
    parts=$(ls "$dir/out" | wc -l)
    rm -rf "$dir/out"
    workers_down
  done
  echo "round $round done; load: $(cut -d' ' -f1-3 /proc/loadavg)"
done

batch_median=$(tr ' ' '\n' <<<"${seconds[batch]}" | grep . | median)
echo
echo "$parts parts a run; medians of $rounds rounds (price-batch -T 4 ran before each cluster run)"
echo "| run | seconds | against price-batch -T 4 | cluster start-up, s |"
echo "|---|---|---|---|"
printf '| price-batch -T 4 | %.2f | 1 | |\n' "$batch_median"
for count in "${counts[@]}"; do
  median_dask=$(tr ' ' '\n' <<<"${seconds[dask$count]}" | grep . | median)
  median_startup=$(tr ' ' '\n' <<<"${seconds[startup$count]}" | grep . | median)
  printf '| price.dask, %d worker(s) of 1 thread | %.2f | %.2f | %.2f |\n' "$count" \
    "$median_dask" "$(awk -v a="$median_dask" -v b="$batch_median" 'BEGIN { print a / b }')" \
    "$median_startup"
done
printf 'the command'"'"'s own start (Python, importing Dask, connecting): %.2f s\n' \
  "$(tr ' ' '\n' <<<"${seconds[client]}" | grep . | median)"
echo "all runs, seconds:"
for key in batch dask4 dask3 dask2 dask1 startup4 startup1 client; do echo "  $key: ${seconds[$key]}"; done
