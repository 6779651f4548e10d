#!/bin/sh
# Whether the Windows price-batch answers on several threads: under Wine, its
# replies are first checked against the Linux program's, then it is timed on all
# cores and held to one CPU (taskset -c 0), in interleaved rounds, with the time
# of a run on empty input (Wine's own start-up) beside them, and the ratio of
# all cores to one CPU both with that start-up and with it taken out of each.
#   windows_threads.sh PRICE_BATCH_EXE LINUX_PRICE_BATCH [WINE]
# WINE is the Wine loader (/usr/lib/wine/wine64; its wineserver is beside it).
# PRICE_BENCH_LINES sets the number of lines (10^7), PRICE_BENCH_ROUNDS the
# rounds (5), PRICE_BENCH_MIX=1 takes the realistic mix (request_mix.awk) for
# the lines, and PRICE_BENCH_BASELINE names an earlier price-batch.exe, checked
# and timed the same way in the same rounds, to compare with. It runs in a Wine prefix of its own, made and removed here, with a
# Wine server of its own, so it stops no other.
set -eu
exe=$1
linux=$2
wine=${3:-/usr/lib/wine/wine64}
wineserver=$(dirname "$wine")/wineserver
lines=${PRICE_BENCH_LINES:-10000000}
rounds=${PRICE_BENCH_ROUNDS:-5}
dir=$(mktemp -d "${TMPDIR:-/tmp}/price-batch-windows-XXXXXX")
WINEPREFIX=$dir/wine
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
cleanup() {
  if [ -d "$WINEPREFIX" ]; then
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# One server for every run (else each run starts its own), then the prefix. The
# first program starts Wine's background services, which keep its standard
# streams, so it is wineboot on /dev/null.
mkdir "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot -i </dev/null >/dev/null 2>&1

generator=request_lines.awk
if [ "${PRICE_BENCH_MIX:-0}" = 1 ]; then
  generator=request_mix.awk
fi
awk -v n="$lines" -f "$(dirname "$0")/$generator" >"$dir/requests"
: >"$dir/empty"
echo "$lines lines, $(wc -c <"$dir/requests") bytes, $(nproc) cores"

# The replies must be the Linux program's, each ended by CR LF, before the
# times mean anything.
"$linux" <"$dir/requests" >"$dir/expected"
baseline=${PRICE_BENCH_BASELINE:-}
for program in "$exe" $baseline; do
  "$wine" "$program" <"$dir/requests" >"$dir/replies"
  if ! tr -d '\r' <"$dir/replies" | cmp -s "$dir/expected" - ||
    ! awk '!/\r$/ { exit 1 }' "$dir/replies"; then
    echo "$program: replies differ from $linux's, or a line does not end in CR LF" >&2
    exit 1
  fi
done

now() { date +%s%N; }
run() { # name, input, command...
  name=$1 input=$2
  shift 2
  start=$(now)
  "$@" <"$input" >/dev/null
  echo "$name $(($(now) - start))" >>"$dir/times"
}
: >"$dir/times"
round=0
while [ "$round" -lt "$rounds" ]; do
  run start-up "$dir/empty" "$wine" "$exe"
  run one-cpu "$dir/requests" taskset -c 0 "$wine" "$exe"
  run all-cores "$dir/requests" "$wine" "$exe"
  if [ -n "$baseline" ]; then
    run baseline-one-cpu "$dir/requests" taskset -c 0 "$wine" "$baseline"
    run baseline-all-cores "$dir/requests" "$wine" "$baseline"
  fi
  round=$((round + 1))
done
awk -v n="$lines" '{ t[$1] = t[$1] " " $2 }
  END {
    for (k in t) {
      c = split(substr(t[k], 2), v, " ")
      for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
      median[k] = v[int((c + 1) / 2)]
    }
    printf "%-34s %8.3f s\n", "start-up (empty input), median", median["start-up"] / 1e9
    printf "%-34s %8.3f s  %6.1f ns per line\n", "one CPU (taskset -c 0), median", median["one-cpu"] / 1e9, median["one-cpu"] / n
    printf "%-34s %8.3f s  %6.1f ns per line\n", "all cores, median", median["all-cores"] / 1e9, median["all-cores"] / n
    printf "all cores / one CPU: %.3f\n", median["all-cores"] / median["one-cpu"]
    # The start-up of Wine itself, the same in both, taken out of each.
    printf "all cores / one CPU, less the start-up on empty input: %.3f\n", (median["all-cores"] - median["start-up"]) / (median["one-cpu"] - median["start-up"])
    if ("baseline-one-cpu" in median) {
      printf "%-34s %8.3f s  %6.1f ns per line\n", "baseline one CPU, median", median["baseline-one-cpu"] / 1e9, median["baseline-one-cpu"] / n
      printf "%-34s %8.3f s  %6.1f ns per line\n", "baseline all cores, median", median["baseline-all-cores"] / 1e9, median["baseline-all-cores"] / n
      printf "baseline all cores / one CPU: %.3f\n", median["baseline-all-cores"] / median["baseline-one-cpu"]
      printf "baseline all cores / one CPU, less the start-up on empty input: %.3f\n", (median["baseline-all-cores"] - median["start-up"]) / (median["baseline-one-cpu"] - median["start-up"])
    }
  }' "$dir/times"
