#!/usr/bin/env bash
# price.dask's tests (python/tests/test_dask*.py), run by ctest against this
# build's libprice and price-batch: in this process's own cluster, and on a
# scheduler and three workers started with the dask command. Skipped, with a
# word, where Dask or pytest is not installed (CI installs them).
#
# Usage: tests/python_dask.sh PYTHON LIBPRICE PRICE_BATCH BUILD_DIR
set -euo pipefail
python=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if ! "$python" -c 'import distributed, dask.dataframe, pytest, numpy, pandas' 2>/dev/null ||
  ! command -v dask >/dev/null; then
  echo "skipped: price.dask's tests need Dask, pytest, numpy and pandas for $python" \
    "(apt-get install python3-distributed python3-dask python3-pytest python3-pandas)"
  exit 77
fi
# The package as the build stages it, with its compiled part, where the build
# makes one (BUILD_DIR/python); the source folder's otherwise, over LIBPRICE.
package_dir=$source_dir/python
[[ -f $4/python/price/__init__.py ]] && package_dir=$4/python
export PYTHONPATH=$package_dir PRICE_LIBRARY=$2 PRICE_BATCH=$3
# Each run's temporary files in a folder of its own, removed at the end.
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
"$python" -m pytest -q -p no:cacheprovider --basetemp="$work/pytest" \
  "$source_dir"/python/tests/test_dask*.py
