#!/usr/bin/env bash
# The Python module's cost guard: what price.replies(bytes) costs, whatever
# the module is made of, counted by callgrind over the whole interpreter, less
# the same run over no lines, against the budgets in cost_budget.txt:
#   - instructions a line on 5x10^5 lines of the request mix
#     (bench/request_mix.awk) and on as many empty lines, whose replies take
#     fifteen times their bytes, so that the room for the replies must grow;
#   - the growth: twice the lines cost at most python_replies_growth times as
#     much, on either input.
#   tests/python_cost_guard.sh PYTHON   (a Python that imports the module as
#                                       installed, with its library found)
set -euo pipefail
python=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/cost_budgets.sh
. "$here/cost_budgets.sh"

lines=500000
awk -v n=$((2 * lines)) -f "$here/../bench/request_mix.awk" >"$work/mix-2"
head -n "$lines" "$work/mix-2" >"$work/mix-1"
head -c "$lines" /dev/zero | tr '\0' '\n' >"$work/empty-1"
head -c $((2 * lines)) /dev/zero | tr '\0' '\n' >"$work/empty-2"
: >"$work/none"

# The interpreter's instructions over one input file: the module imported,
# the file read, its replies made.
program='
import sys
import price
data = open(sys.argv[1], "rb").read()
replies = price.replies(data)
if len(sys.argv) > 2 and replies.count(b"\n") != data.count(b"\n"):
    sys.exit("price.replies: not one reply a line")
'
run() {  # input
  PYTHONHASHSEED=0 valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" \
    "$python" -c "$program" "$work/$1" 2>"$work/$1.log" || { cat "$work/$1.log" >&2; exit 2; }
  instructions "$work/$1.out"
}
# Replies are what is measured: one a line, checked outside the count.
for input in mix-1 empty-1; do
  "$python" -c "$program" "$work/$input" check
done
base=$(run none)
declare -A cost
for input in mix-1 mix-2 empty-1 empty-2; do
  cost[$input]=$(($(run "$input") - base))
done

per_line() { awk -v c="$1" -v n="$lines" 'BEGIN { printf "%.1f", c / n }'; }
growth() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b / a }'; }
echo "price.replies in $python, $lines lines and twice as many"
check python_replies_instructions_per_line "$(per_line "${cost[mix-1]}")" "the mix"
check python_replies_empty_instructions_per_line "$(per_line "${cost[empty-1]}")" \
  "empty lines, the room grows"
check python_replies_growth "$(growth "${cost[mix-1]}" "${cost[mix-2]}")" "twice the mix's lines"
check python_replies_growth "$(growth "${cost[empty-1]}" "${cost[empty-2]}")" \
  "twice the empty lines"
exit "$failed"
