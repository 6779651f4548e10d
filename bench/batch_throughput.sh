#!/bin/sh
# Throughput of price-batch on request lines, in ns per line, side by side with
# two C filters (fgets + strtof, and the careful one: the area code by hand and
# the output buffered) and the I/O floor, in interleaved rounds, and the ratios
# that matter:
#   one core against each C filter, on the usual lines and on the request mix,
#   and against the careful one on the mix to a file too;
#   1, 2, 4, 8 and all cores against the floor, to /dev/null and to a file;
#   all cores through a pipe against the floor through a pipe, and against
#   one core through a pipe (a worker never woken shows there);
#   the CPU time a line, summed over every thread, on all cores against one
#   core (time spent waking and waiting shows there).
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
# A price-batch of a build not made (the musl one, out/musl) is left out.
for program in "$@"; do
  shift
  if [ -x "$program" ]; then
    set -- "$@" "$program"
  else
    echo "$program: not built, left out"
  fi
done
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
timed() { # name, input, output, command...
  timed_name=$1 timed_in=$2 timed_out=$3
  shift 3
  start=$(now)
  /usr/bin/time -f '%U %S' -o "$dir/cpu" "$@" <"$timed_in" >"$timed_out"
  elapsed=$(( $(now) - start ))
  # Seconds of CPU, user and system, of the command and all its threads.
  echo "$timed_name $elapsed $(awk '{ printf "%d", ($1 + $2) * 1e9 }' "$dir/cpu")" >>"$dir/times"
}
run() { # name, output, command...
  run_name=$1 run_out=$2
  shift 2
  # Each run writes a new file: truncating the last run's 140 MB would be
  # counted in this one's time.
  [ "$run_out" = /dev/null ] || rm -f "$run_out"
  timed "$run_name,usual" "$dir/requests" "$run_out" "$@"
}
run_mix() { # name, output, command...
  run_name=$1 run_out=$2
  shift 2
  if [ "$run_out" = /dev/null ]; then
    timed "$run_name,/dev/null,mix" "$dir/mix" /dev/null "$@"
  else
    rm -f "$run_out"
    timed "$run_name,file,mix" "$dir/mix" "$run_out" "$@"
  fi
}
: >"$dir/times"
round=0
while [ "$round" -lt "$rounds" ]; do
  run "io-floor,/dev/null" /dev/null "$floor"
  run "io-floor,file" "$dir/out" "$floor"
  run "io-floor,pipe" /dev/null sh -c 'cat "$0" | "$1"' "$dir/requests" "$floor"
  run "fgets+strtof,1-core,/dev/null" /dev/null taskset -c 0 "$baseline"
  run "careful-c,1-core,/dev/null" /dev/null taskset -c 0 "$careful"
  run_mix "fgets+strtof,1-core" /dev/null taskset -c 0 "$baseline"
  run_mix "careful-c,1-core" /dev/null taskset -c 0 "$careful"
  run_mix "careful-c,1-core" "$dir/out" taskset -c 0 "$careful"
  for program in "$@"; do
    build=$(basename "$(dirname "$program")")
    run_mix "$build/price-batch,1-core" /dev/null taskset -c 0 "$program"
    run_mix "$build/price-batch,1-core" "$dir/out" taskset -c 0 "$program"
    for n in $counts; do
      name="$build/price-batch,$n-cores"
      [ "$n" -eq 1 ] && name="$build/price-batch,1-core"
      run "$name,/dev/null" /dev/null taskset -c "0-$((n - 1))" "$program"
      run "$name,file" "$dir/out" taskset -c "0-$((n - 1))" "$program"
    done
    run "$build/price-batch,$cores-cores,pipe" /dev/null sh -c 'cat "$0" | "$1"' "$dir/requests" \
      "$program"
    run "$build/price-batch,1-core,pipe" /dev/null sh -c 'cat "$0" | taskset -c 0 "$1"' \
      "$dir/requests" "$program"
  done
  round=$((round + 1))
done

# Medians in ns per line, and each price-batch figure against its baselines:
# on one core to /dev/null both C filters; through a pipe on all cores, one
# core through a pipe and the floor through a pipe; otherwise the floor, on the
# same input. Then the CPU time a line, summed over the threads (the pipe's
# counts cat's), and on more than one core against one core.
printf '%-48s %12s %8s  %-30s %8s %8s\n' "program,cores,output,input" "ns per line" "ratio" \
  "against" "CPU ns" "CPU ratio"
awk -v n="$lines" '
  function median(list,    c, v, i, j, x) {
    c = split(substr(list, 2), v, " ")
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
    return v[int((c + 1) / 2)]
  }
  function row(k, against,    line, one) {
    line = sprintf("%-48s %12.2f", k, m[k])
    if (against != "") line = line sprintf(" %8.3f  %-30s", m[k] / m[against], against)
    else line = line sprintf(" %8s  %-30s", "", "")
    line = line sprintf(" %8.2f", cpu[k])
    split(k, g, ",")
    one = g[1] ",1-core," g[3] "," g[4]
    if (g[1] ~ /price-batch/ && g[2] != "1-core" && cpu[one] > 0)
      line = line sprintf(" %8.3f", cpu[k] / cpu[one])
    print line
  }
  { t[$1] = t[$1] " " $2; u[$1] = u[$1] " " $3 }
  END {
    for (k in t) { m[k] = median(t[k]) / n; cpu[k] = median(u[k]) / n }
    for (k in m) {
      split(k, f, ",")
      if (f[1] !~ /price-batch/) { row(k, ""); continue }
      if (f[2] == "1-core" && f[3] == "/dev/null") {
        row(k, "fgets+strtof,1-core,/dev/null," f[4])
        row(k, "careful-c,1-core,/dev/null," f[4])
      } else if (f[2] == "1-core" && f[3] == "file" && f[4] == "mix") {
        row(k, "careful-c,1-core,file,mix")
      } else if (f[2] != "1-core" && f[3] == "pipe") {
        row(k, f[1] ",1-core,pipe," f[4])
        row(k, "io-floor,pipe," f[4])
      } else {
        row(k, "io-floor," f[3] "," f[4])
      }
    }
  }' "$dir/times" | sort -t, -k1,1 -k2,2n -k3,3 -k4,4
