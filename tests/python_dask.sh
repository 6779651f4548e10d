#!/usr/bin/env bash
# price.dask's tests (python/tests/test_dask*.py), run by ctest against this
# build's package and price-batch: in this process's own cluster, and on a
# scheduler and three workers started with the dask command. Skipped, with a
# word, where Dask or pytest is not installed (CI installs them).
#
# Usage: tests/python_dask.sh PYTHON PRICE_BATCH BUILD_DIR
set -euo pipefail
python=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if ! "$python" -c 'import distributed, dask.dataframe, pytest, numpy, pandas' 2>/dev/null ||
  ! command -v dask >/dev/null; then
  echo "skipped: price.dask's tests need Dask, pytest, numpy and pandas for $python" \
    "(apt-get install python3-distributed python3-dask python3-pytest python3-pandas)"
  exit 77
fi
# The package as the build stages it, with its compiled part (BUILD_DIR/python).
package_dir=$3/python
if ! compgen -G "$package_dir/price/_price*" >/dev/null; then
  echo "the build holds no Python module (in $package_dir): see the python_module test" >&2
  exit 1
fi
export PYTHONPATH=$package_dir PRICE_BATCH=$2
# Each run's temporary files in a folder of its own, removed at the end.
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
"$python" -m pytest -q -p no:cacheprovider --basetemp="$work/pytest" \
  "$source_dir"/python/tests/test_dask*.py
