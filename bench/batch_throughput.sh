#!/bin/sh
# Throughput of price-batch on request lines, in ns per line, side by side with
# two C filters (fgets + strtof, and the careful one: the area code by hand and
# the output buffered) and the I/O floor, in interleaved rounds, and the ratios
# that matter:
#   one core against each C filter, on the usual lines and on the request mix;
#   1, 2, 4, 8 and all cores against the floor, to /dev/null and to a file;
#   all cores through a pipe against the floor through a pipe.
#   batch_throughput.sh FGETS_STRTOF CAREFUL_FILTER IO_FLOOR PRICE PRICE_BATCH...
# The usual lines come from request_lines.awk, the mix from request_mix.awk;
# PRICE answers a sample of the mix, a line a run, to check the filters'
# replies. PRICE_BENCH_LINES sets the number of lines (10^7), PRICE_BENCH_ROUNDS
# the rounds (5), each line of the table being the median of the rounds. The
# files are written under TMPDIR (/tmp): TMPDIR=/dev/shm writes them to memory.
set -eu
baseline=$1
careful=$2
floor=$3
price=$4
shift 4
lines=${PRICE_BENCH_LINES:-10000000}
rounds=${PRICE_BENCH_ROUNDS:-5}
dir=$(mktemp -d "${TMPDIR:-/tmp}/price-batch-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT

cores=$(nproc)
counts=""
for n in 1 2 4 8; do
  [ "$n" -lt "$cores" ] && counts="$counts $n"
done
counts="$counts $cores"

awk -v n="$lines" -f "$(dirname "$0")/request_lines.awk" >"$dir/requests"
awk -v n="$lines" -f "$(dirname "$0")/request_mix.awk" >"$dir/mix"
echo "$lines lines, $(wc -c <"$dir/requests") bytes, $cores cores; the mix $(wc -c <"$dir/mix") bytes"

# The replies must be the same before the times mean anything.
"$baseline" <"$dir/requests" >"$dir/expected"
"$careful" <"$dir/requests" | cmp -s "$dir/expected" - ||
  { echo "$careful: replies differ from $baseline" >&2; exit 1; }
"$careful" <"$dir/mix" >"$dir/expected-mix"
"$baseline" <"$dir/mix" | cmp -s "$dir/expected-mix" - ||
  { echo "$baseline on the mix: replies differ from $careful" >&2; exit 1; }
# price, a line a run, on the mix's first lines and every kind of line in it.
{ head -n 2000 "$dir/mix"; sort -u "$dir/mix" | grep -v '^[0-4],[0-9.]*$' | head -n 1000; } \
  >"$dir/sample"
while IFS= read -r line; do
  printf '%s\n' "$line" | "$price"
done <"$dir/sample" >"$dir/sample-price"
"$careful" <"$dir/sample" | cmp -s "$dir/sample-price" - ||
  { echo "$careful on a sample of the mix: replies differ from $price" >&2; exit 1; }
echo "the replies of $price to $(wc -l <"$dir/sample") lines of the mix checked"
for program in "$@"; do
  taskset -c 0 "$program" <"$dir/mix" | cmp -s "$dir/expected-mix" - ||
    { echo "$program on the mix: replies differ from $careful" >&2; exit 1; }
  "$program" <"$dir/mix" | cmp -s "$dir/expected-mix" - ||
    { echo "$program on the mix on $cores cores: replies differ from $careful" >&2; exit 1; }
  for n in $counts; do
    taskset -c "0-$((n - 1))" "$program" <"$dir/requests" >"$dir/replies"
    cmp -s "$dir/expected" "$dir/replies" ||
      { echo "$program on $n cores: replies differ from $baseline" >&2; exit 1; }
  done
  cat "$dir/requests" | "$program" | cmp -s "$dir/expected" - ||
    { echo "$program through a pipe: replies differ from $baseline" >&2; exit 1; }
done

now() { date +%s%N; }
run() { # name, output, command...
  run_name=$1 run_out=$2
  shift 2
  # Each run writes a new file: truncating the last run's 140 MB would be
  # counted in this one's time.
  [ "$run_out" = /dev/null ] || rm -f "$run_out"
  start=$(now)
  "$@" <"$dir/requests" >"$run_out"
  echo "$run_name,usual $(( $(now) - start ))" >>"$dir/times"
}
run_mix() { # name, command...
  run_name=$1
  shift
  start=$(now)
  "$@" <"$dir/mix" >/dev/null
  echo "$run_name,/dev/null,mix $(( $(now) - start ))" >>"$dir/times"
}
: >"$dir/times"
round=0
while [ "$round" -lt "$rounds" ]; do
  run "io-floor,/dev/null" /dev/null "$floor"
  run "io-floor,file" "$dir/out" "$floor"
  run "io-floor,pipe" /dev/null sh -c 'cat "$0" | "$1"' "$dir/requests" "$floor"
  run "fgets+strtof,1-core,/dev/null" /dev/null taskset -c 0 "$baseline"
  run "careful-c,1-core,/dev/null" /dev/null taskset -c 0 "$careful"
  run_mix "fgets+strtof,1-core" taskset -c 0 "$baseline"
  run_mix "careful-c,1-core" taskset -c 0 "$careful"
  for program in "$@"; do
    build=$(basename "$(dirname "$program")")
    run_mix "$build/price-batch,1-core" taskset -c 0 "$program"
    for n in $counts; do
      name="$build/price-batch,$n-cores"
      [ "$n" -eq 1 ] && name="$build/price-batch,1-core"
      run "$name,/dev/null" /dev/null taskset -c "0-$((n - 1))" "$program"
      run "$name,file" "$dir/out" taskset -c "0-$((n - 1))" "$program"
    done
    run "$build/price-batch,$cores-cores,pipe" /dev/null sh -c 'cat "$0" | "$1"' "$dir/requests" \
      "$program"
  done
  round=$((round + 1))
done

# Medians in ns per line, and each price-batch figure against its baselines:
# on one core to /dev/null both C filters, otherwise the floor, on the same input.
printf '%-48s %12s %8s  %s\n' "program,cores,output,input" "ns per line" "ratio" "against"
awk -v n="$lines" -v cores="$cores" '
  { t[$1] = t[$1] " " $2 }
  END {
    for (k in t) {
      c = split(substr(t[k], 2), v, " ")
      for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
      m[k] = v[int((c + 1) / 2)] / n
    }
    for (k in m) {
      split(k, f, ",")
      line = sprintf("%-48s %12.2f", k, m[k])
      if (f[1] !~ /price-batch/) { print line; continue }
      if (f[2] == "1-core" && f[3] == "/dev/null") {
        for (b = 1; b <= 2; b++) {
          against = (b == 1 ? "fgets+strtof" : "careful-c") ",1-core,/dev/null," f[4]
          print line sprintf(" %8.3f  %s", m[k] / m[against], against)
        }
      } else {
        against = "io-floor," f[3] "," f[4]
        print line sprintf(" %8.3f  %s", m[k] / m[against], against)
      }
    }
  }' "$dir/times" | sort -t, -k1,1 -k2,2n -k3,3 -k4,4
