#!/usr/bin/env bash
# price-batch --progress on a real terminal, a tmux pane of 100 columns: while
# a slow reader takes the replies, the pane shows one line with a percent below
# 100, redrawn in place; at the end, the final state on that one line; and the
# replies are those of a run without --progress.
#
# Usage: tests/progress_terminal.sh PRICE_BATCH   (needs tmux and perl)
set -euo pipefail
for tool in tmux perl; do
  # CTest shows the test as skipped, with this reason.
  command -v $tool >/dev/null || { echo "skipped: no $tool (apt-get install $tool)"; exit 77; }
done
program=$(realpath "$1")
work=$(mktemp -d)
server=price-progress-$$
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT

# 2,000,000 lines, 18 MB; their replies, 27 MB, taken at about 20 MB a second.
awk 'BEGIN { for (i = 0; i < 2000000; i++) printf "%d,%d.%02d\n", i % 6, i % 1000, i % 100 }' \
  >"$work/requests"
(ulimit -f 200000 && timeout 60 "$program" "$work/requests" >"$work/expected")
cat >"$work/slow_reader" <<'PERL'
$| = 1;
while (read STDIN, my $block, 1 << 20) { print $block; select undef, undef, undef, 0.05; }
PERL
cat >"$work/run" <<SH
ulimit -f 200000
timeout 60 "$program" --progress "$work/requests" | perl "$work/slow_reader" >"$work/replies"
echo "\${PIPESTATUS[*]}" >"$work/status.new" && mv "$work/status.new" "$work/status"
sleep 60
SH
tmux -L "$server" -f /dev/null new-session -d -x 100 -y 10 "bash $work/run"

screen() { tmux -L "$server" capture-pane -p; }
mid_run=
for _ in $(seq 600); do
  [[ -e $work/status ]] && break
  now=$(screen)
  if grep -Eq ' MiB of [0-9.]+ MiB  [0-9]{1,2}%  [0-9]+ lines  ' <<<"$now"; then mid_run=$now; fi
  sleep 0.1
done
[[ -e $work/status ]] || { echo "the run did not end within a minute" >&2; exit 1; }
final=$(screen)
status=$(cat "$work/status")
echo "mid-run: $(grep ' lines ' <<<"$mid_run" || true)"
echo "at the end: $(grep ' lines ' <<<"$final" || true)"
fail() { echo "$*" >&2; exit 1; }
[[ $status == "0 0" ]] || fail "statuses $status"
cmp "$work/replies" "$work/expected" || fail "the replies differ from a run without --progress"
[[ -n $mid_run ]] || fail "no percent below 100 on the screen while the run went on"
[[ $(grep -c ' lines ' <<<"$mid_run") == 1 ]] || fail "the progress took more than one line: $mid_run"
[[ $(grep -c ' lines ' <<<"$final") == 1 ]] || fail "the final state took more than one line: $final"
grep -Eq '^([0-9.]+) MiB of \1 MiB  100%  2000000 lines  .* in [0-9.]+ s *$' <<<"$final" ||
  fail "the final state is not on the screen: $final"
echo "price-batch --progress on a terminal: a percent mid-run, the final state, the same replies"
