#!/usr/bin/env bash
# The Windows Installer package under Wine, in a prefix of its own: an older
# version installed, then this one over it, silently (msiexec /qn); one entry
# among the installed programs; price.exe found on PATH by a new cmd.exe; the
# files those of the build; and after removal, nothing left: no folder, no
# entry, no PATH element.
#   .ci/windows_installer.sh BUILD_DIR   (the Windows build, `msi` target built)
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
msi=$build/packages/price-$version-win64.msi
stage=$build/msi-stage
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
older=$(mktemp -d)
finish() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  rm -rf -- "$WINEPREFIX" "$older"
}
trap finish EXIT
fail() {
  echo "installer: $*" >&2
  exit 1
}
/usr/lib/wine/wineserver -p
"$wine" wineboot -i </dev/null >/dev/null 2>&1

installed=$WINEPREFIX/drive_c/Program\ Files/price
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() { "$wine" reg query "$environment" /v PATH </dev/null | tr -d '\r' | sed -n 's/^ *PATH *REG_EXPAND_SZ *//p'; }
# The entries of the installed programs named price: "DisplayVersion" lines.
entries() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null |
    tr -d '\r' | awk '/^HKEY/ { key = $0; name = ""; next }
      /DisplayName/ { name = $3 } /DisplayVersion/ { version[key] = $3 }
      /DisplayName/ && $3 == "price" { price[key] = 1 }
      END { for (k in price) print version[k] }'
}
path_before=$(system_path)

install() { (cd "$(dirname "$1")" && "$wine" msiexec /i "$(basename "$1")" /qn </dev/null) || fail "msiexec /i $1 failed"; }
uninstall() { (cd "$(dirname "$1")" && "$wine" msiexec /x "$(basename "$1")" /qn </dev/null) || fail "msiexec /x $1 failed"; }
# Removal leaves nothing: no folder, no entry, no PATH element. (Wine's msiexec
# leaves the separator before the PATH element it removes, and Wine's cmd.exe
# stops its search at an empty element, so the check of PATH comes first,
# from a prefix where nothing was installed before.)
removed() {
  [[ ! -e $installed ]] || fail "left behind: $(find "$installed")"
  [[ -z $(entries) ]] || fail "still among the installed programs"
  local path_after
  path_after=$(system_path)
  while [[ $path_after == *';' ]]; do path_after=${path_after%;}; done
  [[ $path_after == "$path_before" ]] || fail "PATH was '$path_before', is '$(system_path)'"
}

install "$msi"
[[ $(entries) == "$version" ]] || fail "not among the installed programs: $(entries | tr '\n' ' ')"

# The files, as the build made them, and nothing else.
(cd "$stage" && find . -type f | sort) >"$older/expected"
(cd "$installed" && find . -type f | sort) >"$older/installed"
diff "$older/expected" "$older/installed" || fail "the files installed are not the package's"
while read -r file; do
  cmp "$stage/$file" "$installed/$file" || fail "$file differs from the build's"
done <"$older/expected"

# A new cmd.exe finds the programs on PATH, from any folder.
case $(system_path) in
  *';C:\Program Files\price\bin') ;;
  *) fail "PATH does not end with the programs' folder: $(system_path)" ;;
esac
reply=$("$wine" cmd /c 'cd /d C:\ && echo 2,3.4| price.exe' </dev/null)
[[ $reply == $'Price: 30.00\r' ]] || fail "price.exe by name from a new cmd.exe replied: $reply"
reply=$(printf '7,1\r\n0,1\r\n' | "$wine" cmd /c 'cd /d C:\ && price-batch.exe')
[[ $reply == $'Error in Area\r\nPrice: 10.00\r' ]] || fail "price-batch.exe by name replied: $reply"
uninstall "$msi"
removed

# An older version of the same package, then this one over it: one entry, this
# version's; the older one then refuses to install; removing this one removes
# all.
cmake -DSOURCE_DIR="$source_dir" -DSTAGE="$stage" -DVERSION=0.9.0 -DOUTPUT="$older/price-0.9.0-win64.msi" \
  -DWIXL="$(command -v wixl)" -DMSIBUILD="$(command -v msibuild)" -DMSIINFO="$(command -v msiinfo)" \
  -P "$source_dir/cmake/BuildMsi.cmake" >/dev/null
install "$older/price-0.9.0-win64.msi"
[[ $(entries) == 0.9.0 ]] || fail "the older version is not among the installed programs"
install "$msi"
[[ $(entries) == "$version" ]] || fail "installed programs after the upgrade: $(entries | tr '\n' ' ')"
[[ $(system_path | grep -o 'price' | wc -l) == 1 ]] || fail "PATH after the upgrade: $(system_path)"
# The older one does not go over the newer.
if (cd "$older" && "$wine" msiexec /i price-0.9.0-win64.msi /qn </dev/null); then
  fail "the older version installed over the newer"
fi
[[ $(entries) == "$version" ]] || fail "installed programs after a downgrade: $(entries | tr '\n' ' ')"
uninstall "$msi"
removed
echo "installer: installed, found on PATH, removed without a trace; replaced 0.9.0, refused it after"
