#!/bin/sh
# Times programs reading 200 MB requests, side by side with the first (glibc's
# scanf), each request in a file of its own made and removed here.
#   long_requests.sh INTERLEAVED_RUNS BASELINE PROGRAM...
set -eu
runs_tool=$1
shift
size=${PRICE_BENCH_BYTES:-200000000}
file=$(mktemp "${TMPDIR:-/tmp}/price-long-XXXXXX")
trap 'rm -f "$file"' EXIT

repeat() { head -c "$size" /dev/zero | tr '\0' "$1"; }

for kind in zeros ones blanks area; do
  case $kind in
    zeros) { printf '2,'; repeat 0; printf '3.4\n'; } >"$file" ;;
    ones) { printf '2,'; repeat 1; printf '\n'; } >"$file" ;;
    blanks) { repeat ' '; printf '2,3.4\n'; } >"$file" ;;
    area) { repeat 9; printf ',3.4\n'; } >"$file" ;;
  esac
  echo "== a 200 MB request: $kind"
  "$runs_tool" 5 "$file" "$@"
done
