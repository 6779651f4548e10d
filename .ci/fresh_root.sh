#!/usr/bin/env bash
# The README's instructions as written, on a fresh minimal Debian 12: a new root
# made by debootstrap from this machine's own Debian mirror, and there, as root
# in a chroot, in one shell, in order, every command of the README from its
# "Quick start" on: each line of every `sh` block and each `$ ` line of every
# `console` block, except the blocks marked `<!-- not run: REASON -->` on the
# line before (which need other machines, or Windows itself). The README's
# clone step clones this checkout's HEAD: git in the root takes the README's
# address for a copy of it. Nothing is cached; the root is removed at exit.
#
# Usage: .ci/fresh_root.sh   (as root; needs debootstrap and git)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

suite=bookworm

step() { printf '\n--- %s\n' "$*"; }

# The README's commands from its "Quick start" on, in order. In a `console`
# block the commands are the lines after a `$ ` prompt (the prompt removed)
# and the other lines are output; an `sh` block is all commands; other blocks
# (C, Python, cmd.exe, output) are not shell commands. A block after a
# `<!-- not run: REASON -->` line is left out, and named; a marker without a
# reason, or with no block after it, fails.
readme_commands() {
  awk '
    /^## Quick start$/ { started = 1 }
    !started { next }
    !inside && /^<!-- not run: .*[^ ].* -->$/ { skip = 1; marker = NR; next }
    !inside && /^<!-- not run/ { print "README.md:" NR ": a not-run marker needs a reason" >"/dev/stderr"; exit 1 }
    !inside && /^```/ {
      inside = 1; kind = substr($0, 4)
      if (skip) { print "README.md:" marker ": not run: " kind " block" >"/dev/stderr" }
      next
    }
    !inside && skip && !/^[ \t]*$/ { print "README.md:" marker ": no block after the not-run marker" >"/dev/stderr"; exit 1 }
    inside && /^```/ { inside = 0; skip = 0; next }
    inside && skip { next }
    inside && kind == "sh" { print; next }
    inside && kind == "console" && sub(/^\$ /, "") { print }
    END { if (!started || inside) { print "README.md: no Quick start, or a block left open" >"/dev/stderr"; exit 1 } }
  ' README.md
}

# This machine's apt sources, one "URI SUITE COMPONENTS..." line per suite of
# each entry of type deb, from the one-line format (*.list) and deb822 (*.sources).
apt_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] || continue
    sed -E 's/#.*//; s/\[[^]]*\]//' "$file" |
      awk '$1 == "deb" && NF >= 3 { line = $2; for (i = 3; i <= NF; i++) line = line " " $i; print line }'
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] || continue
    awk '
      function flush(   n, m, i, j, u, s) {
        if (f["types"] ~ /(^| )deb( |$)/ && tolower(f["enabled"]) != "no") {
          n = split(f["uris"], u, " "); m = split(f["suites"], s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j], f["components"]
        }
        delete f; key = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (key != "") f[key] = f[key] " " $0; next }
      {
        key = tolower(substr($0, 1, index($0, ":") - 1))
        f[key] = substr($0, index($0, ":") + 1)
      }
      END { flush() }
    ' "$file" | awk '{ $1 = $1; print }'
  done
}

[[ $(id -u) == 0 ]] || { echo "$0: run as root (debootstrap, chroot, mount)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "$0: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }

# Debian 12's own suites (and its updates and security suites) from this
# machine's sources; debootstrap takes the first mirror of the release itself.
debian_sources=$(apt_sources | awk -v s="$suite" '$2 == s || $2 == s "-updates" || $2 == s "-security"')
mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$debian_sources")
if [[ -z $mirror ]]; then
  echo "$0: no Debian $suite mirror in /etc/apt/sources.list or /etc/apt/sources.list.d" >&2
  exit 1
fi

root=
log=
cleanup() {
  local status=$? pid pids mount_point
  trap - EXIT INT TERM HUP
  [[ -z $log ]] || rm -f -- "$log"
  if [[ -n $root && -d $root ]]; then
    # Whatever still runs in the root (a Wine server after a failed line), by id.
    for _ in 1 2 3 4 5; do
      pids=()
      for pid in /proc/[0-9]*; do
        if [[ $(readlink "$pid/root" 2>/dev/null) == "$root" ]]; then pids+=("${pid#/proc/}"); fi
      done
      ((${#pids[@]} > 0)) || break
      kill -KILL "${pids[@]}" 2>/dev/null || true
      sleep 1
    done
    for mount_point in sys dev proc; do
      if mountpoint -q "$root/$mount_point"; then
        umount -R "$root/$mount_point" 2>/dev/null || umount -R -l "$root/$mount_point" || true
      fi
    done
    if awk -v r="$root" '$5 == r || index($5, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
      echo "$0: something is still mounted under $root; it is left in place" >&2
      status=1
    else
      rm -rf --one-file-system -- "$root"
    fi
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

started=$SECONDS
root=$(mktemp -d "${TMPDIR:-/tmp}/price-fresh-root.XXXXXX")
root=$(realpath "$root")
chmod 755 "$root"

step "A minimal Debian 12 root from $mirror"
log=$root.debootstrap.log
if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  exit 1
fi
rm -f -- "$log"
echo "debootstrap: $((SECONDS - started)) s"

# The same Debian sources as this machine's; apt answers yes and installs no
# recommended packages, so each README line must name every package it needs.
awk '{ print "deb", $0 }' <<<"$debian_sources" >"$root/etc/apt/sources.list"
cat >"$root/etc/apt/apt.conf.d/90fresh-root" <<'EOF'
APT::Get::Assume-Yes "true";
APT::Install-Recommends "false";
EOF
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# The committed sources, where the README's clone step finds them: git in
# the root clones this copy of HEAD for the README's address.
address=$(awk '$1 == "git" && $2 == "clone" { print $3; exit }' README.md)
[[ -n $address ]] || { echo "$0: the README has no git clone step" >&2; exit 1; }
git clone --quiet --no-hardlinks "$checkout" "$root/root/price-source"
echo "checkout: $(git -C "$root/root/price-source" log -1 --format='%h %s'), cloned for $address"
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "(uncommitted changes in $checkout are not part of this run)"
fi
printf '[url "/root/price-source"]\n\tinsteadOf = %s\n' "$address" >"$root/root/.gitconfig"

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"

readme_commands >"$root/root/readme.sh"
step "The README from its Quick start on, as root in the new root, in /root (each line echoed as it runs)"
chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
  TERM=dumb DEBIAN_FRONTEND=noninteractive PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c "cd /root && exec /bin/bash -v -e -o pipefail /root/readme.sh" </dev/null

step "python3-price, installed by the README's lines, removed: nothing of it left"
chroot "$root" /bin/sh -e -c '
  dpkg -r python3-price
  left=$(find /usr /etc -path "*python3*/price*" -o -name "*python3-price*")
  if [ -n "$left" ]; then echo "left behind: $left" >&2; exit 1; fi'

step "The README's lines ran as written on a fresh Debian 12 in $((SECONDS - started)) s"
