#!/bin/sh
# The CPU a line of price-batch summed over all its threads against one
# thread's (-T 1), on 10^7 lines of the request mix (${PRICE_BENCH_LINES}),
# to /dev/null and to a new file, for -T 1, 4, 8 and every core, in
# ${PRICE_BENCH_ROUNDS:-9} interleaved rounds: the median user + system CPU of
# each (bench/cpu_of_run.c, from wait4's rusage) and its ratio to -T 1's.
#   threads_cpu.sh BUILD_DIR [PRICE_BATCH]   (run from the checkout)
set -eu
build=$1
program=${2:-$build/price-batch}
rounds=${PRICE_BENCH_ROUNDS:-9}
lines=${PRICE_BENCH_LINES:-10000000}
here=$(dirname "$0")
cmake --build "$build" --target cpu_of_run price-batch >/dev/null
run=$build/bench/cpu_of_run
dir=$(mktemp -d "${TMPDIR:-/tmp}/price-threads-cpu-XXXXXX")
trap 'rm -rf "$dir"' EXIT
awk -v n="$lines" -f "$here/request_mix.awk" >"$dir/mix"
all=$(nproc)
: >"$dir/times"
round=0
while [ "$round" -lt "$rounds" ]; do
  for out in /dev/null file; do
    for threads in 1 4 8 "$all"; do
      target=$out
      [ "$out" = file ] && target=$dir/replies
      set -- $("$run" "$target" "$program" -T "$threads" "$dir/mix")
      echo "$out $threads $(($1 + $2)) $3" >>"$dir/times"
      rm -f "$dir/replies"
    done
  done
  round=$((round + 1))
done
echo "$lines lines, $rounds rounds: median CPU (user + system, ms) and its ratio to -T 1"
awk -v all="$all" '
  function median(list,   a, n, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((n + 1) / 2)]
  }
  { cpu[$1 " " $2] = cpu[$1 " " $2] " " $3 }
  END {
    split("/dev/null file", outs, " ")
    split("1 4 8 " all, counts, " ")
    for (o = 1; o <= 2; o++) {
      one = median(cpu[outs[o] " 1"])
      for (c = 1; c <= 4; c++) {
        m = median(cpu[outs[o] " " counts[c]])
        printf "%-10s -T %-3s %9.1f ms  %.3f\n", outs[o], counts[c], m / 1000, m / one
      }
    }
  }' "$dir/times"
