#!/bin/sh
# What --progress costs price-batch: the same lines answered with and without
# it, in interleaved rounds, in ns per line (the median of the rounds), and
# the ratio. With standard error a file the lines and bytes are counted and one
# line is written at the end; with standard error a terminal (a tmux pane, when
# tmux is there) the line is also redrawn four times a second.
#   progress_cost.sh PRICE_BATCH
# PRICE_BENCH_LINES sets the number of lines (10^7), PRICE_BENCH_ROUNDS the
# rounds (9). The files are written under TMPDIR (/tmp).
set -eu
program=$(realpath "$1")
lines=${PRICE_BENCH_LINES:-10000000}
rounds=${PRICE_BENCH_ROUNDS:-9}
dir=$(mktemp -d "${TMPDIR:-/tmp}/price-progress-bench-XXXXXX")
server=price-progress-bench-$$
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
awk -v n="$lines" -f "$(dirname "$0")/request_mix.awk" >"$dir/mix"
echo "$lines lines of the request mix, $(wc -c <"$dir/mix") bytes, $(nproc) cores"

now() { date +%s%N; }
# run NAME COMMAND...: one timed run, its ns appended to NAME's list.
run() {
  name=$1
  shift
  start=$(now)
  "$@"
  echo $(($(now) - start)) >>"$dir/$name"
}
# The same in a tmux pane, standard error its terminal; the time is the
# program's alone, taken in the pane.
run_on_terminal() {
  name=$1
  shift
  rm -f "$dir/done"
  tmux -L "$server" -f /dev/null new-session -d -x 100 -y 5 \
    "start=\$(date +%s%N); $* >/dev/null; echo \$((\$(date +%s%N) - start)) >>$dir/$name; touch $dir/done"
  while [ ! -e "$dir/done" ]; do sleep 0.05; done
}
# The median of NAME's runs, in ns per line.
median() {
  sort -n "$dir/$1" | awk -v n="$lines" '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] / n }'
}

for _ in $(seq "$rounds"); do
  run file "$program" "$dir/mix" >/dev/null
  run file_progress "$program" --progress "$dir/mix" >/dev/null 2>"$dir/stderr"
  run one_core "$program" -T 1 "$dir/mix" >/dev/null
  run one_core_progress "$program" -T 1 --progress "$dir/mix" >/dev/null 2>"$dir/stderr"
  run pipe sh -c 'cat "$1" | "$2" >/dev/null' - "$dir/mix" "$program"
  run pipe_progress sh -c 'cat "$1" | "$2" --progress >/dev/null 2>/dev/null' - "$dir/mix" "$program"
  if command -v tmux >/dev/null; then
    run_on_terminal terminal "$program" "$dir/mix"
    run_on_terminal terminal_progress "$program" --progress "$dir/mix"
  fi
done
echo "the last line written to a file: $(cat "$dir/stderr")"
printf '%-34s %8s %12s %7s\n' "ns per line" without "--progress" ratio
for case in file one_core pipe terminal; do
  [ -e "$dir/$case" ] || continue
  a=$(median "$case")
  b=$(median "${case}_progress")
  printf '%-34s %8s %12s %7s\n' "$case" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')"
done
