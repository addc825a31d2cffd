#!/bin/sh
# The testthat files, several at once, each in an R of its own: under
# valgrind or an emulator a process keeps to about one core, whatever its
# threads, so files in parallel use the machine's other cores. Each log is
# printed whole, in the files' order, once all have run. The largest files
# start first, since they take longest. DEBUGGER, when given, is R's -d
# (valgrind with its options). The 4 GiB test is skipped: it alone would
# outlast the rest under either.
# Usage: run_test_files.sh LABEL LIB R [DEBUGGER]
set -u
label=$1
lib=$2
R=$3
debugger=${4:-}
jobs=${JOBS:-$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

export NOT_CRAN=true VANTREL_SKIP_LONG_VECTORS=true R_LIBS="$lib" R debugger logs
ls -S tests/testthat/test-*.R | xargs -P "$jobs" -I{} sh -c '
  name=$(basename "$1" .R)
  "$R" --vanilla --no-echo ${debugger:+-d "$debugger"} -e "
    testthat::test_file(\"$1\", package = \"Vantrel\", load_package = \"installed\", stop_on_failure = TRUE)" \
    > "$logs/$name.log" 2>&1
  echo $? > "$logs/$name.status"' sh {}

failed=0
for test in tests/testthat/test-*.R; do
  name=$(basename "$test" .R)
  cat "$logs/$name.log"
  if [ "$(cat "$logs/$name.status" 2>/dev/null)" != 0 ]; then
    echo "$label: $name FAILED"
    failed=$((failed + 1))
  fi
done
echo "$label: $failed of $(ls tests/testthat/test-*.R | wc -l) test files failed"
[ "$failed" -eq 0 ]
