#!/usr/bin/env bash
# The programs as a Windows user runs them from cmd.exe, under Wine:
#   type requests.txt | price-batch.exe      price-batch.exe < requests.txt
#   price.exe < request.txt                  echo 2,3.4| price.exe
# and a batch file that runs price.exe for each line of a file (for /f). The
# replies are the ones below, each ended by CR LF. The Linux build checks the
# same replies for the same lines (ended by LF), so both systems agree.
#   cmd_clients.sh wine WINE_LOADER PRICE_EXE PRICE_BATCH_EXE
#   cmd_clients.sh linux PRICE PRICE_BATCH
set -euo pipefail
# Every program this runs writes no file beyond 256 MiB and has two minutes
# of processor time: a faulty build fails the test and fills nothing.
ulimit -f $((256 * 1024)) -t 120

# Requests with nothing that cmd.exe would take for its own (& | < > ^ %),
# none empty and none starting with ';', which for /f skips.
requests=(
  '2,3.4' '7,1' '0,-2' '3,2' ' 2, 3.4' 'x,1' '1,1e50' '2,3.4 and the rest' '4,0'
  '2 ,3.4' '-1,5' '0,32.01' '2,1.01' '4,2.3'
)
replies=(
  'Price: 30.00' 'Error in Area' 'Price: 1.00' 'Price: 21.50' 'Price: 30.00' 'Error in Input'
  'Error in Quantity' 'Price: 30.00' 'Price: 5.00' 'Error in Input' 'Error in Area'
  'Price: 103.00' 'Price: 20.00' 'Price: 35.00'
)

failed=0
expect() {  # expect NAME GOT EXPECTED
  if [[ $2 != "$3" ]]; then
    echo "$1: got"; printf '%s' "$2" | od -c | sed -n 1,20p
    echo "expected"; printf '%s' "$3" | od -c | sed -n 1,20p
    failed=1
  else
    echo "$1: as expected"
  fi
}
# The lines, each ended by `end`.
lines() {
  local end=$1
  shift
  printf "%s$end" "$@"
}

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
# $(...) drops the last line end: compare with a marker after it.
case $1 in
  linux)
    price=$2 price_batch=$3
    expect "price-batch < requests" "$(lines '\n' "${requests[@]}" | "$price_batch"; echo .)" \
      "$(lines '\n' "${replies[@]}"; echo .)"
    got=
    for request in "${requests[@]}"; do
      got+=$(printf '%s\n' "$request" | "$price")$'\n'
    done
    expect "price for each line" "$got" "$(lines '\n' "${replies[@]}")"$'\n'
    ;;
  wine)
    export WINEDEBUG=-all
    wine=$2
    cp "$3" "$4" "$work"
    cd "$work"
    lines '\r\n' "${requests[@]}" >requests.txt
    printf '2,3.4\r\n' >request.txt
    printf '@echo off\r\nfor /f "usebackq delims=" %%%%r in ("requests.txt") do (echo %%%%r| price.exe)\r\n' >each.cmd
    expected=$(lines '\r\n' "${replies[@]}"; echo .)
    expect "type requests.txt | price-batch.exe" \
      "$("$wine" cmd /c 'type requests.txt | price-batch.exe' </dev/null; echo .)" "$expected"
    expect "price-batch.exe < requests.txt" \
      "$("$wine" cmd /c 'price-batch.exe < requests.txt' </dev/null; echo .)" "$expected"
    expect "price.exe < request.txt" \
      "$("$wine" cmd /c 'price.exe < request.txt' </dev/null; echo .)" $'Price: 30.00\r\n.'
    expect "echo 2,3.4| price.exe" \
      "$("$wine" cmd /c 'echo 2,3.4| price.exe' </dev/null; echo .)" $'Price: 30.00\r\n.'
    expect "a batch file: for /f ... do (echo %r| price.exe)" \
      "$("$wine" cmd /c each.cmd </dev/null; echo .)" "$expected"
    ;;
  *)
    echo "usage: $0 wine WINE PRICE_EXE PRICE_BATCH_EXE | linux PRICE PRICE_BATCH" >&2
    exit 2
    ;;
esac
exit "$failed"
