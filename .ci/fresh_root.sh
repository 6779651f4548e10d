#!/usr/bin/env bash
# The README's instructions as written, on a fresh minimal Debian 12: a new root
# made by debootstrap from this machine's own Debian mirror, a clean clone of
# this checkout's HEAD in it, and there, as root in a chroot, the lines of the
# README's Quick start, musl, Windows and Installing blocks, then its batch
# examples with the programs installed and the removal of the install, in that
# order, taken from README.md itself: each fenced block that follows a line
# `<!-- fresh-debian: NAME -->`. Nothing is cached; the root is removed at exit.
#
# Usage: .ci/fresh_root.sh   (as root; needs debootstrap and git)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

sections=(quick-start musl windows installing batch removing)
suite=bookworm

step() { printf '\n--- %s\n' "$*"; }

# The command lines of the README's blocks marked NAME, in order. In a
# `console` block the commands are the lines after a `$ ` prompt (the prompt
# removed) and the other lines are output; other blocks are all commands.
readme_lines() {
  awk -v marker="<!-- fresh-debian: $1 -->" '
    $0 == marker { marked = 1; found++; next }
    marked && !inside && /^```/ { inside = 1; console = ($0 ~ /^```console/); next }
    marked && !inside && !/^[ \t]*$/ { print "README.md:" NR ": no fenced block after " marker >"/dev/stderr"; exit 1 }
    inside && /^```/ { inside = 0; marked = 0; next }
    inside && !console { print; next }
    inside && console && sub(/^\$ /, "") { print }
    END { if (!found || inside || marked) { print "README.md: no complete block marked " marker >"/dev/stderr"; exit 1 } }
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

# The committed sources, as a fresh clone of HEAD would have them.
git clone --quiet --no-hardlinks "$checkout" "$root/root/price"
echo "checkout: $(git -C "$root/root/price" log -1 --format='%h %s')"
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "(uncommitted changes in $checkout are not part of this run)"
fi

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"

for section in "${sections[@]}"; do
  readme_lines "$section" >"$root/root/readme-$section.sh"
  step "README, $section, as root in the new root (each line echoed as it runs)"
  section_started=$SECONDS
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
    TERM=dumb DEBIAN_FRONTEND=noninteractive PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/price && exec /bin/bash -v -e -o pipefail /root/readme-$section.sh" </dev/null
  echo "$section: $((SECONDS - section_started)) s"
done

step "The README's lines ran as written on a fresh Debian 12 in $((SECONDS - started)) s"
