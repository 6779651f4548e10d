#!/bin/sh
# How near price-batch writes to the floor: on 10^7 lines of the request mix,
# interleaved rounds of the I/O floor (one writer copying the same bytes) and
# of each price-batch given, on all cores and on one, to a new file and to
# /dev/null. Prints the median of each in ns per line, its ratio to the floor
# on the same output, the CPU time a line summed over every thread, that
# against the same program on one thread, and the system calls and page
# faults of one more run (perf stat), which show where extra CPU time goes.
#   batch_writes.sh IO_FLOOR PRICE_BATCH...
# PRICE_BENCH_LINES sets the lines (10^7), PRICE_BENCH_ROUNDS the rounds (7).
# The files are written under TMPDIR (/tmp). The load average before and after
# is printed: the machine may be shared.
set -eu
floor=$1
shift
lines=${PRICE_BENCH_LINES:-10000000}
rounds=${PRICE_BENCH_ROUNDS:-7}
dir=$(mktemp -d "${TMPDIR:-/tmp}/price-batch-writes-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cores=$(nproc)

awk -v n="$lines" -f "$(dirname "$0")/request_mix.awk" >"$dir/mix"
echo "$lines lines of the mix, $(wc -c <"$dir/mix") bytes, $cores cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Every build gives the first one's replies, on every core and on one.
"$1" <"$dir/mix" >"$dir/expected"
for program in "$@"; do
  for cpus in "0-$((cores - 1))" 0; do
    taskset -c "$cpus" "$program" <"$dir/mix" | cmp -s "$dir/expected" - ||
      { echo "$program on cores $cpus: replies differ from $1's" >&2; exit 1; }
  done
done
rm -f "$dir/expected"

timed() { # name, output, command...
  name=$1 out=$2
  shift 2
  # A new file each time: truncating the last run's file would count in this one.
  [ "$out" = /dev/null ] || rm -f "$out"
  # Wall time, and the CPU time, user and system, of the command and all its
  # threads, both in ns.
  /usr/bin/python3 -c '
import os, subprocess, sys, time
with open(sys.argv[1], "rb") as i, open(sys.argv[2], "wb") as o:
    start = time.monotonic_ns()
    child = subprocess.Popen(sys.argv[4:], stdin=i, stdout=o)
    _, _, usage = os.wait4(child.pid, 0)
    wall = time.monotonic_ns() - start
print(sys.argv[3], wall, int((usage.ru_utime + usage.ru_stime) * 1e9))
' "$dir/mix" "$out" "$name" "$@" >>"$dir/times"
}
: >"$dir/times"
round=0
while [ "$round" -lt "$rounds" ]; do
  timed "io-floor,all,/dev/null" /dev/null "$floor"
  timed "io-floor,all,file" "$dir/out" "$floor"
  n=0
  for program in "$@"; do
    n=$((n + 1))
    for output in /dev/null file; do
      target=/dev/null
      [ "$output" = file ] && target="$dir/out"
      timed "$n:$program,all,$output" "$target" "$program"
      timed "$n:$program,one,$output" "$target" taskset -c 0 "$program"
    done
  done
  round=$((round + 1))
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

printf '%-56s %10s %7s %9s %7s\n' "program,cores,output" "ns a line" "floor" "CPU ns" "CPU/one"
awk -v n="$lines" '
  function median(list,    c, v, i, j, x) {
    c = split(substr(list, 2), v, " ")
    for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
    return v[int((c + 1) / 2)]
  }
  { t[$1] = t[$1] " " $2; u[$1] = u[$1] " " $3; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
  END {
    for (i = 1; i <= k; i++) {
      key = order[i]; split(key, f, ",")
      wall = median(t[key]) / n; cpu = median(u[key]) / n
      floor_key = "io-floor,all," f[3]
      one_key = f[1] ",one," f[3]
      line = sprintf("%-56s %10.2f %7.3f %9.2f", key, wall, wall / (median(t[floor_key]) / n), cpu)
      if (f[1] != "io-floor" && f[2] == "all") line = line sprintf(" %7.3f", cpu / (median(u[one_key]) / n))
      print line
    }
  }' "$dir/times"

# System calls, page faults and context switches of one more run of each
# build on all cores to a file, as the kernel counts them (perf stat).
events=syscalls:sys_enter_futex,syscalls:sys_enter_write,syscalls:sys_enter_writev
events=$events,syscalls:sys_enter_lseek,page-faults,context-switches
for program in "$@"; do
  rm -f "$dir/out"
  perf stat -x, -e "$events" -o "$dir/counts" "$program" <"$dir/mix" >"$dir/out" 2>/dev/null
  echo "$program, all cores to a file: $(awk -F, '/^[0-9]/ { sub("syscalls:sys_enter_", "", $3); printf "%s %s  ", $3, $1 }' "$dir/counts")"
done
