# What the cost guards share, sourced by each: a work folder removed at exit,
# callgrind's count of instructions, and each measure checked against its
# budget in cost_budget.txt (of the measure's name), which sets `failed`.
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
failed=0

# The instructions a callgrind output file counted.
instructions() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }

check() {  # name, measured, what
  local budget verdict=ok
  budget=$(awk -v name="$1" '$1 == name { print $2 }' "$(dirname "${BASH_SOURCE[0]}")/cost_budget.txt")
  [[ -n $budget ]] || { echo "cost_budget.txt has no $1" >&2; exit 2; }
  if awk -v m="$2" -v b="$budget" 'BEGIN { exit !(m > b) }'; then
    verdict=OVER
    failed=1
  fi
  printf '%-42s %8s  budget %6s  %s  (%s)\n' "$1" "$2" "$budget" "$verdict" "$3"
}
