#!/usr/bin/env bash
# The library's cost guard: what each of libprice's four calls costs on a
# fixed mix of requests (bench/request_mix.awk, 10^6 lines), counted by
# callgrind inside the call alone (--toggle-collect), against the budgets in
# cost_budget.txt:
#   - price_reply: instructions a call, once a line;
#   - price_replies: instructions a line, over the whole text;
#   - price_of: instructions a call, over the mix's areas and quantities;
#   - price_of_each: instructions an element over the same, for the loop this
#     processor takes (AVX2 where it has it, SSE2 otherwise).
# The calls are made from the static library by tests/library_cost_calls.c,
# compiled here with the system's C compiler, as a user's program is.
#   tests/library_cost_guard.sh BUILD_DIR   (a default build with libprice.a)
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/cost_budgets.sh
. "$here/cost_budgets.sh"

cc -O2 -std=c11 -Wall -Wextra -Werror -I"$here/../src/library/include" \
  -o "$work/calls" "$here/library_cost_calls.c" "$build/src/library/libprice.a"
awk -v n=1000000 -f "$here/../bench/request_mix.awk" >"$work/mix"

# Instructions inside `function` a line or element answered by `call`.
cost_of() {  # call, function
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect="$2" \
    --callgrind-out-file="$work/$1.out" "$work/calls" "$1" "$work/mix" \
    >"$work/$1.count" 2>"$work/$1.log"
  awk -v i="$(instructions "$work/$1.out")" -v n="$(cat "$work/$1.count")" \
    'BEGIN { printf "%.1f", i / n }'
}

if grep -qw avx2 /proc/cpuinfo; then
  each_loop=avx2
else
  each_loop=sse2
fi

echo "$(wc -l <"$work/mix") lines, $(wc -c <"$work/mix") bytes"
check reply_instructions_per_call "$(cost_of reply price_reply)" "price_reply, once a line"
check replies_instructions_per_line "$(cost_of replies price_replies)" \
  "price_replies, the whole text"
check of_instructions_per_call "$(cost_of of price_of)" "price_of, once an element"
check "of_each_instructions_per_element_$each_loop" "$(cost_of of_each price_of_each)" \
  "price_of_each, the $each_loop loop"
exit "$failed"
