#!/bin/sh
# Throughput of price-batch on realistic request lines, in ns per line, side by
# side with the fgets + strtof C filter and the I/O floor, in interleaved rounds,
# and the ratios that matter:
#   one core against the C filter;
#   1, 2, 4, 8 and all cores against the floor, to /dev/null and to a file;
#   all cores through a pipe against the floor through a pipe, and against
#   one core through a pipe (a worker never woken shows there);
#   the CPU time a line, summed over every thread, on all cores against one
#   core (time spent waking and waiting shows there).
#   batch_throughput.sh FGETS_STRTOF IO_FLOOR PRICE_BATCH...
# PRICE_BENCH_LINES sets the number of lines (10^7), PRICE_BENCH_ROUNDS the
# rounds (5), each line of the table being the median of the rounds. The files
# are written under TMPDIR (/tmp): TMPDIR=/dev/shm writes them to memory.
set -eu
baseline=$1
floor=$2
shift 2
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
echo "$lines lines, $(wc -c <"$dir/requests") bytes, $cores cores"

# The replies must be the same before the times mean anything.
"$baseline" <"$dir/requests" >"$dir/expected"
for program in "$@"; do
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
  /usr/bin/time -f '%U %S' -o "$dir/cpu" "$@" <"$dir/requests" >"$run_out"
  elapsed=$(( $(now) - start ))
  # Seconds of CPU, user and system, of the command and all its threads.
  echo "$run_name $elapsed $(awk '{ printf "%d", ($1 + $2) * 1e9 }' "$dir/cpu")" >>"$dir/times"
}
: >"$dir/times"
round=0
while [ "$round" -lt "$rounds" ]; do
  run "io-floor,/dev/null" /dev/null "$floor"
  run "io-floor,file" "$dir/out" "$floor"
  run "io-floor,pipe" /dev/null sh -c 'cat "$0" | "$1"' "$dir/requests" "$floor"
  run "fgets+strtof,1-core" /dev/null taskset -c 0 "$baseline"
  for program in "$@"; do
    build=$(basename "$(dirname "$program")")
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

# Medians in ns per line, and each price-batch figure against its baseline;
# then the CPU time a line, summed over the threads (the pipe's counts cat's).
printf '%-44s %12s %8s  %-22s %8s %8s\n' "program,cores,output" "ns per line" "ratio" "against" \
  "CPU ns" "CPU ratio"
awk -v n="$lines" -v cores="$cores" '
  function median(list,    c, v, i, j, x) {
    c = split(substr(list, 2), v, " ")
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
    return v[int((c + 1) / 2)]
  }
  { t[$1] = t[$1] " " $2; u[$1] = u[$1] " " $3 }
  END {
    for (k in t) { m[k] = median(t[k]) / n; cpu[k] = median(u[k]) / n }
    for (k in m) {
      split(k, f, ",")
      against = ""
      one = ""
      if (f[1] ~ /price-batch/) {
        if (f[2] == "1-core" && f[3] == "/dev/null") { against = "fgets+strtof,1-core" }
        else if (f[2] != "1-core" && f[3] == "pipe") { against = f[1] ",1-core,pipe" }
        else { against = "io-floor," f[3] }
        if (f[2] != "1-core") { one = f[1] ",1-core," f[3] }
      }
      line = sprintf("%-44s %12.2f", k, m[k])
      if (against != "") line = line sprintf(" %8.3f  %-22s", m[k] / m[against], against)
      else line = line sprintf(" %8s  %-22s", "", "")
      line = line sprintf(" %8.2f", cpu[k])
      if (one != "" && cpu[one] > 0) line = line sprintf(" %8.3f", cpu[k] / cpu[one])
      print line
      # All cores through a pipe also against the floor through a pipe.
      if (f[3] == "pipe" && f[2] != "1-core" && f[1] ~ /price-batch/)
        printf "%-44s %12.2f %8.3f  %-22s\n", k, m[k], m[k] / m["io-floor,pipe"], "io-floor,pipe"
    }
  }' "$dir/times" | sort -t, -k1,1 -k2,2n -k3,3
