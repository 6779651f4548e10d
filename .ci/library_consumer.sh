#!/usr/bin/env bash
# libprice as another program uses it: the default build installed into a new
# prefix; its shared library checked for its soname and for exporting the
# price_ names alone; a C program outside the build (tests/consumer) built
# against the installed tree with CMake's find_package, shared and static, and
# with pkg-config, each pricing a table of requests with the replies of price
# itself (and, when given, a file of request lines with price-batch's replies
# to them); and the README's C and Python examples, taken from README.md (the
# fenced block after each `<!-- library-example: NAME -->` line), run with
# their output compared to the block marked NAME-output.
#
# Usage: .ci/library_consumer.sh BUILD_DIR [LINES REPLIES]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
library=$prefix/lib/libprice.so.1

soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]$/\1/p')
echo "$library: soname $soname"
[[ $soname == libprice.so.1 ]]
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
echo "needed:" $needed
if [[ $needed != libc.so.6 ]]; then
  echo "libprice.so.1 needs more than the C library" >&2
  exit 1
fi
exported=$(nm -D --defined-only "$library" | awk '{ print $3 }')
echo "exported:" $exported
if grep -v '^price_' <<<"$exported"; then
  echo "libprice.so.1 exports names beyond price_" >&2
  exit 1
fi

# price's reply to each request of the table, as its whole input.
requests=tests/consumer/requests.txt
while IFS= read -r request; do
  printf '%s\n' "$request" | "$build/price"
done <"$requests" >"$work/expected"

export LD_LIBRARY_PATH=$prefix/lib
check() {  # NAME PROGRAM: the program's replies to the table are price's
  "$2" <"$requests" | cmp - "$work/expected"
  echo "$1: $(wc -l <"$work/expected") replies as price's"
  if (($# == 4)); then
    "$2" <"$3" | cmp - "$4"
    echo "$1: $(wc -l <"$4") replies as price-batch's"
  fi
}

cmake -S tests/consumer -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/cmake" >/dev/null
check "find_package, price::price" "$work/cmake/price_table" "${@:2}"
check "find_package, price::price_static" "$work/cmake/price_table_static"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046  # the flags are words
cc -std=c11 -Wall -Wextra -Werror -o "$work/pkg_config_table" tests/consumer/price_table.c \
  $(pkg-config --cflags --libs price)
check "pkg-config --cflags --libs price" "$work/pkg_config_table"

# price.hpp in every C++ standard from C++11, strictly, with both compilers.
printf '%s\n' '#include <price/price.hpp>' \
  'int main() { const price::ReplyLine reply("2,3.4"); return reply.size() == 13 ? 0 : 1; }' \
  >"$work/hpp.cpp"
for compiler in g++ clang++; do
  for standard in c++11 c++14 c++17 c++20; do
    "$compiler" -std=$standard -pedantic-errors -Wall -Wextra -Werror -I"$prefix/include" \
      -o "$work/hpp" "$work/hpp.cpp" -L"$prefix/lib" -lprice
    "$work/hpp"
  done
done
echo "price.hpp: C++11 to C++20 under -pedantic-errors, g++ and clang++"

# The README's examples, as written.
readme_block() {
  awk -v marker="<!-- library-example: $1 -->" '
    $0 == marker { marked = 1; found = 1; next }
    marked && !inside && /^```/ { inside = 1; next }
    inside && /^```/ { exit }
    inside { print }
    END { if (!found) { print "README.md: no block marked " marker >"/dev/stderr"; exit 1 } }
  ' README.md
}
readme_block c >"$work/readme.c"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -o "$work/readme_c" "$work/readme.c" $(pkg-config --cflags --libs price)
"$work/readme_c" | cmp - <(readme_block c-output)
echo "README's C example: its output as shown"
readme_block c-lines >"$work/readme_lines.c"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -o "$work/readme_lines" "$work/readme_lines.c" \
  $(pkg-config --cflags --libs price)
printf '2,3.4\n7,1\nx' | "$work/readme_lines" | cmp - <(readme_block c-output | head -n 3)
# Empty lines, whose replies take 15 times their room: the last of them are
# answered after the end of the input, in many calls.
head -c 100000 /dev/zero | tr '\0' '\n' >"$work/empty_lines"
"$work/readme_lines" <"$work/empty_lines" | cmp - <("$build/price-batch" "$work/empty_lines")
if (($# == 3)); then
  "$work/readme_lines" <"$2" | cmp - "$3"
  echo "README's price_replies example: $(wc -l <"$3") replies as price-batch's"
fi

# The Python module, installed offline as the README says, in a virtual
# environment that sees Debian's numpy, pandas and pytest; its tests, then the
# README's Python, pandas and CSV examples with it.
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation ./python
rm -rf python/build python/price.egg-info
# It carries its compiled part, which needs the C library alone: no libprice.
module=$(echo "$work"/venv/lib/python3*/site-packages/price/_price*.so)
readelf -d "$module" | grep NEEDED
if readelf -d "$module" | grep NEEDED | grep -v '\[libc\.so\.6\]'; then
  echo "$module needs a library beyond the C library" >&2
  exit 1
fi
checkout=$PWD
(cd "$work" && PRICE_BATCH=$checkout/$build/price-batch "$work/venv/bin/python" -m pytest -q \
  -p no:cacheprovider "$checkout/python/tests")
for example in python pandas; do
  readme_block $example >"$work/readme_$example.py"
  (cd "$work" && "$work/venv/bin/python" "readme_$example.py") | cmp - <(readme_block $example-output)
  echo "README's $example example: its output as shown"
done
readme_block csv >"$work/price_csv.sh"
readme_block csv-input | sed 's/$/\r/' >"$work/requests.csv"
(cd "$work" && bash price_csv.sh) | cmp - <(readme_block csv-output)
echo "README's CSV command: its output as shown, from a file with quoted fields and CR LF"
