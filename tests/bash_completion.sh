#!/usr/bin/env bash
# price-batch's bash completion as bash runs it: each row is the words typed
# (the last one being completed) and the completions expected, in bash's order.
#
# Usage: tests/bash_completion.sh COMPLETION_FILE
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
touch requests replies -- -x

failed=0
# expect "WORDS TYPED" "EXPECTED COMPLETIONS"
expect() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  _price_batch
  local got="${COMPREPLY[*]}"
  if [[ $got != "$2" ]]; then
    echo "'$1': completed as '$got', not '$2'" >&2
    failed=1
  fi
}
expect "price-batch --thr" "--threads"
expect "price-batch --p" "--progress"
expect "price-batch --h" "--help"
expect "price-batch --ver" "--version"
expect "price-batch -P" "-P"
expect "price-batch --" "--help --progress --threads --version --"
expect "price-batch req" "requests"
expect "price-batch -P re" "replies requests"
expect "price-batch -- -" "-x"
expect "price-batch -T 2" "2"
expect "price-batch --threads = 8" "8"
expect "price-batch --thr = 4" "4"
if ((failed)); then exit 1; fi
echo "bash completion: options, long-option prefixes, thread counts and files"
