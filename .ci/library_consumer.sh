#!/usr/bin/env bash
# libprice as another program uses it: the default build installed into a new
# prefix; its shared library checked for its soname and for exporting the
# price_ names alone; a C program outside the build (tests/consumer) built
# against the installed tree with CMake's find_package, shared and static, and
# with pkg-config, each pricing a table of requests with the replies of price
# itself (and, when given, a file of request lines with price-batch's replies
# to them); and the C and Python examples of the README, the library's guide
# (doc/library.md) and the Python guide (python/README.md), each the fenced
# block after a `<!-- library-example: NAME -->` line, run with their output
# compared to the block marked NAME-output; the Python module's cost guard
# (tests/python_cost_guard.sh) with the module as installed.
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

# The documents' examples, as written: example_block FILE NAME.
example_block() {
  awk -v marker="<!-- library-example: $2 -->" -v file="$1" '
    $0 == marker { marked = 1; found = 1; next }
    marked && !inside && /^```/ { inside = 1; next }
    inside && /^```/ { exit }
    inside { print }
    END { if (!found) { print file ": no block marked " marker >"/dev/stderr"; exit 1 } }
  ' "$1"
}
library_block() { example_block doc/library.md "$1"; }
python_block() { example_block python/README.md "$1"; }
# The README's C example: a shell block that saves quote.c, builds it with
# pkg-config and runs it, run as it is in a folder of its own.
mkdir "$work/readme_heredoc"
example_block README.md c-heredoc >"$work/readme_heredoc/run.sh"
(cd "$work/readme_heredoc" && bash -e run.sh) | cmp - <(example_block README.md c-heredoc-output)
echo "README's C example: its output as shown"
library_block c >"$work/readme.c"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -o "$work/readme_c" "$work/readme.c" $(pkg-config --cflags --libs price)
"$work/readme_c" | cmp - <(library_block c-output)
echo "the library guide's C example: its output as shown"
# The guide's CMakeLists.txt for it, configured without a warning.
mkdir "$work/cmake_example"
library_block cmake >"$work/cmake_example/CMakeLists.txt"
cp "$work/readme.c" "$work/cmake_example/quote.c"
cmake -S "$work/cmake_example" -B "$work/cmake_example/build" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/cmake_example/configure.log" 2>&1
if grep -i warning "$work/cmake_example/configure.log"; then
  echo "the library guide's CMakeLists.txt gives CMake warnings" >&2
  exit 1
fi
cmake --build "$work/cmake_example/build" >/dev/null
"$work/cmake_example/build/quote" | cmp - <(library_block c-output)
echo "the library guide's CMakeLists.txt: built without a warning, its output as shown"
library_block c-lines >"$work/readme_lines.c"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -o "$work/readme_lines" "$work/readme_lines.c" \
  $(pkg-config --cflags --libs price)
printf '2,3.4\n7,1\nx' | "$work/readme_lines" | cmp - <(library_block c-output | head -n 3)
# Empty lines, whose replies take 15 times their room: the last of them are
# answered after the end of the input, in many calls.
head -c 100000 /dev/zero | tr '\0' '\n' >"$work/empty_lines"
"$work/readme_lines" <"$work/empty_lines" | cmp - <("$build/price-batch" "$work/empty_lines")
if (($# == 3)); then
  "$work/readme_lines" <"$2" | cmp - "$3"
  echo "the library guide's price_replies example: $(wc -l <"$3") replies as price-batch's"
fi

# The Python module, installed offline as the README says, in a virtual
# environment that sees Debian's numpy, pandas and pytest; its tests, then the
# Python guide's Python, pandas and CSV examples with it.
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
# What price.replies costs a line, and twice the lines twice as much.
(cd "$work" && "$checkout/tests/python_cost_guard.sh" "$work/venv/bin/python")
for example in python pandas; do
  python_block $example >"$work/readme_$example.py"
  (cd "$work" && "$work/venv/bin/python" "readme_$example.py") | cmp - <(python_block $example-output)
  echo "the Python guide's $example example: its output as shown"
done
python_block csv >"$work/price_csv.sh"
python_block csv-input | sed 's/$/\r/' >"$work/requests.csv"
(cd "$work" && bash price_csv.sh) | cmp - <(python_block csv-output)
echo "the Python guide's CSV command: its output as shown, from a file with quoted fields and CR LF"
