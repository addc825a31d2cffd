#!/bin/sh
# The testthat files, several at once, each in an R of its own: under
# valgrind or an emulator a process keeps to about one core, whatever its
# threads, and natively most files count on one thread, so files in parallel
# use the cores this process may use. Each log is printed whole, with its
# time, in the files' order, once all have run. The largest files start
# first, since they take longest. DEBUGGER, when given, is R's -d (valgrind
# with its options). The tests of vectors past 4 GiB run only in the native
# run (LABEL native, no DEBUGGER): under valgrind or an emulator they alone
# would outlast the rest. glibc is asked for transparent huge pages: on these
# VMs the first touch of a fresh 4 KiB page costs about 11 us, and a 4 GiB
# vector took 30 s to fill where it takes 13 s with huge pages.
# Usage: run_test_files.sh LABEL LIB R [DEBUGGER]
set -u
label=$1
lib=$2
R=$3
debugger=${4:-}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
skip_long=true
[ -n "$debugger" ] || [ "$label" != native ] || skip_long=false
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

GLIBC_TUNABLES=glibc.malloc.hugetlb=1
export NOT_CRAN=true VANTREL_SKIP_LONG_VECTORS=$skip_long GLIBC_TUNABLES R_LIBS="$lib" R debugger logs
ls -S tests/testthat/test-*.R | xargs -P "$jobs" -I{} sh -c '
  name=$(basename "$1" .R)
  start=$(date +%s)
  "$R" --vanilla --no-echo ${debugger:+-d "$debugger"} -e "
    testthat::test_file(\"$1\", package = \"Vantrel\", load_package = \"installed\", reporter = \"check\",
                        stop_on_failure = TRUE)" \
    > "$logs/$name.log" 2>&1
  echo $? > "$logs/$name.status"
  echo $(($(date +%s) - start)) > "$logs/$name.seconds"' sh {}

failed=0
for test in tests/testthat/test-*.R; do
  name=$(basename "$test" .R)
  cat "$logs/$name.log"
  echo "$label: $name took $(cat "$logs/$name.seconds" 2>/dev/null) s"
  if [ "$(cat "$logs/$name.status" 2>/dev/null)" != 0 ]; then
    echo "$label: $name FAILED"
    failed=$((failed + 1))
  fi
done
echo "$label: $failed of $(ls tests/testthat/test-*.R | wc -l) test files failed"
[ "$failed" -eq 0 ]
