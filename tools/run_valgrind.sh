#!/bin/sh
# The testthat files under valgrind, several at once. valgrind runs each
# process on one core, whatever its threads, so files in parallel use the
# machine's other cores; each file gets its own R, and its log is printed
# whole, in the files' order, once all have run. The largest files start
# first, since they take longest.
# Usage: run_valgrind.sh LIB R [JOBS]
set -u
lib=$1
R=$2
jobs=${3:-$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

export NOT_CRAN=true VANTREL_SKIP_LONG_VECTORS=true VANTREL_ONE_BACKEND=true R_LIBS="$lib" R logs
ls -S tests/testthat/test-*.R | xargs -P "$jobs" -I{} sh -c '
  name=$(basename "$1" .R)
  "$R" --vanilla --no-echo -d "valgrind --error-exitcode=1 --quiet" -e "
    testthat::test_file(\"$1\", package = \"Vantrel\", load_package = \"installed\", stop_on_failure = TRUE)" \
    > "$logs/$name.log" 2>&1
  echo $? > "$logs/$name.status"' sh {}

failed=0
for test in tests/testthat/test-*.R; do
  name=$(basename "$test" .R)
  cat "$logs/$name.log"
  if [ "$(cat "$logs/$name.status" 2>/dev/null)" != 0 ]; then
    echo "valgrind: $name FAILED"
    failed=$((failed + 1))
  fi
done
echo "valgrind: $failed of $(ls tests/testthat/test-*.R | wc -l) test files failed"
[ "$failed" -eq 0 ]
