#!/usr/bin/env bash
# The programs as a Unix shell runs them, natively or under Wine, where the
# shell's own descriptors become the Windows program's standard handles:
# replies written into the file being read are refused, a reader that has
# gone ends the program quietly with status 141, and every failure is named
# by its reason. Both systems give the same statuses and messages.
#   shell_clients.sh linux PRICE PRICE_BATCH
#   shell_clients.sh wine WINE_LOADER PRICE_EXE PRICE_BATCH_EXE
set -uo pipefail
# Every program this runs writes no file beyond 256 MiB and has two minutes
# of processor time: a faulty build fails the test and fills nothing.
ulimit -f $((256 * 1024)) -t 120

case $1 in
  linux) run=() price=$(realpath "$2") price_batch=$(realpath "$3") ;;
  wine)
    export WINEDEBUG=-all
    run=("$2") price=$(realpath "$3") price_batch=$(realpath "$4")
    ;;
  *)
    echo "usage: $0 linux PRICE PRICE_BATCH | wine WINE PRICE_EXE PRICE_BATCH_EXE" >&2
    exit 2
    ;;
esac

failed=0
expect() {  # expect NAME GOT EXPECTED
  if [[ $2 != "$3" ]]; then
    printf '%s: got\n%s\nexpected\n%s\n' "$1" "$2" "$3"
    failed=1
  else
    echo "$1: as expected"
  fi
}

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
mkdir directory
# Enough lines that the replies written, were they read back, would be seen.
for ((i = 0; i < 20000; ++i)); do printf '2,3.4\n0,1\n7,1\n'; done >requests
cp requests unchanged

# Replies into the file being read: refused within seconds, the file unchanged.
refused() {  # refused NAME MESSAGE REDIRECTIONS: price-batch run with them
  cp unchanged requests
  eval 'timeout 20 "${run[@]}" "$price_batch" '"$3"' 2>stderr'
  expect "$1: status" "$?" 1
  expect "$1: message" "$(tr -d '\r' <stderr)" "$2"
  expect "$1: the file is unchanged" "$(cmp -s requests unchanged && echo unchanged)" unchanged
}
refused 'price-batch f >> f' 'price-batch: requests: input file is output file' \
  'requests >>requests'
refused 'price-batch < f >> f' 'price-batch: input file is output file' '<requests >>requests'
refused 'price-batch < f 1<> f' 'price-batch: input file is output file' '<requests 1<>requests'
# Another file is no such case; nor is an input already read to its end.
"${run[@]}" "$price_batch" <requests >replies
expect "price-batch < f > g: status" "$?" 0
expect "price-batch < f > g: replies" "$(tr -d '\r' <replies | sort | uniq -c | tr -s ' ')" \
  "$(printf ' 20000 Error in Area\n 20000 Price: 10.00\n 20000 Price: 30.00')"
: >empty
"${run[@]}" "$price_batch" empty >>empty
expect "price-batch e >> e, e empty: status" "$?" 0

# A reader that has gone: status 141, nothing on standard error.
"${run[@]}" "$price_batch" requests 2>stderr | head -c 1 >/dev/null
expect "price-batch f | head: status" "${PIPESTATUS[0]}" 141
expect "price-batch f | head: standard error" "$(cat stderr)" ""
("${run[@]}" "$price" <<<'2,3.4'; echo "$?" >status) 2>stderr | true
# price writes before the reader may have gone: it ends one way or the other.
[[ $(cat status) == 0 ]] || expect "price | true: status" "$(cat status)" 141
expect "price | true: standard error" "$(cat stderr)" ""

# Each failure by its reason, as a POSIX system gives it.
reason() {  # reason NAME EXPECTED-MESSAGE COMMAND...
  local name=$1 message=$2
  shift 2
  "$@" >/dev/null 2>stderr
  expect "$name: status" "$?" 1
  expect "$name: message" "$(tr -d '\r' <stderr)" "$message"
}
reason 'price-batch DIRECTORY' 'price-batch: directory: Is a directory' \
  "${run[@]}" "$price_batch" directory
reason 'price-batch < DIRECTORY' 'price-batch: cannot read the requests: Is a directory' \
  "${run[@]}" "$price_batch" <directory
reason 'price < DIRECTORY' 'price: cannot read the request: Is a directory' \
  "${run[@]}" "$price" <directory
reason 'price-batch <&-' 'price-batch: cannot read the requests: Bad file descriptor' \
  "${run[@]}" "$price_batch" <&-
reason 'price <&-' 'price: cannot read the request: Bad file descriptor' \
  "${run[@]}" "$price" <&-
reason 'price-batch > f, ulimit -f, SIGXFSZ ignored' \
  'price-batch: cannot write the replies: File too large' \
  bash -c 'ulimit -f 64; trap "" XFSZ; exec "$@" requests > replies' sh "${run[@]}" "$price_batch"
exit "$failed"
