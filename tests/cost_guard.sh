#!/usr/bin/env bash
# The cost guard: what price-batch costs on a fixed mix of requests
# (bench/request_mix.awk), in counts that do not depend on how busy the machine
# is, against the budgets in cost_budget.txt:
#   - instructions a line on one thread, from a file (callgrind);
#   - system calls a MiB of input from a file and through a pipe, on four
#     threads (strace -c -f); futex calls are left out, as how often the
#     threads wait on each other depends on timing;
#   - the share of the instructions that the thread that runs the pipeline
#     makes on four threads, through a pipe fed in bursts, where each thread
#     fills and answers chunks in its turn.
# Speed itself is measured by the benchmarks in bench/; this guard fails when
# a change makes the program do more work for the same input.
#   tests/cost_guard.sh PRICE_BATCH
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/cost_budgets.sh
. "$here/cost_budgets.sh"
# The calls strace -c counted, futex left out.
system_calls() {
  awk '$4 ~ /^[0-9]+$/ && $NF != "futex" && $NF != "total" { n += $4 } END { print n + 0 }' "$1"
}

awk -v n=1000000 -f "$here/../bench/request_mix.awk" >"$work/mix"
lines=$(wc -l <"$work/mix")
bytes=$(wc -c <"$work/mix")

valgrind --tool=callgrind --callgrind-out-file="$work/one" "$program" -T 1 "$work/mix" \
  >/dev/null 2>"$work/one.log"
per_line=$(awk -v i="$(instructions "$work/one")" -v n="$lines" 'BEGIN { printf "%.1f", i / n }')

strace -f -c -o "$work/file.strace" "$program" -T 4 "$work/mix" >/dev/null
cat "$work/mix" | strace -f -c -o "$work/pipe.strace" "$program" -T 4 >/dev/null
per_mib() { awk -v c="$1" -v b="$bytes" 'BEGIN { printf "%.1f", c * 1048576 / b }'; }
file_per_mib=$(per_mib "$(system_calls "$work/file.strace")")
pipe_per_mib=$(per_mib "$(system_calls "$work/pipe.strace")")

# Bursts of 256 KiB a tenth of a second apart: between them every thread has
# run out of work and waits, so the turn to fill must pass to one that waits,
# or the thread that runs the pipeline fills and answers every chunk itself.
mkdir "$work/bursts"
head -c $((8 * 262144)) "$work/mix" | split -b 262144 - "$work/bursts/"
for burst in "$work"/bursts/*; do
  cat "$burst"
  sleep 0.1
done | valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/pipe" \
  "$program" -T 4 >/dev/null 2>"$work/pipe.log"
reader=0
total=0
for part in "$work"/pipe-*; do
  count=$(instructions "$part")
  total=$((total + count))
  [[ $part == *-01 ]] && reader=$count
done
threads=$(ls "$work"/pipe-* | wc -l)
reader_share=$(awk -v r="$reader" -v t="$total" 'BEGIN { printf "%.1f", 100 * r / t }')

echo "$lines lines, $bytes bytes"
check instructions_per_line "$per_line" "-T 1, from a file"
check calls_per_mib_file "$file_per_mib" "-T 4, from a file"
check calls_per_mib_pipe "$pipe_per_mib" "-T 4, through a pipe"
if ((threads > 1)); then
  check reader_share_percent "$reader_share" \
    "of the instructions, $threads threads, bursts through a pipe"
else
  echo "reader_share_percent: one core, one thread: not checked"
fi
exit "$failed"
