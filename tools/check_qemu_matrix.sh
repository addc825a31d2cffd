#!/bin/sh
# Runs the native suites and an R session under emulated processor models and
# checks each model's automatic choice and refusals.
# Usage: check_qemu_matrix.sh BUILD_DIR R_LIBRARY [R]
set -eu
build=$1
lib=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
R=${3:-R}
rhome=$("$R" RHOME)
# R's own folders, wherever this R keeps them (Debian puts them apart).
r_home_of() { "$R" --vanilla --no-echo -e "cat(R.home('$1'))"; }
rshare=$(r_home_of share)
rinclude=$(r_home_of include)
rdoc=$(r_home_of doc)

# The environment the R shell wrapper would set; the wrapper itself would
# exec a native child that escapes emulation.
run_r() { # model, script arguments...
  model=$1
  shift
  env R_HOME="$rhome" R_SHARE_DIR="$rshare" R_INCLUDE_DIR="$rinclude" \
    R_DOC_DIR="$rdoc" LD_LIBRARY_PATH="$rhome/lib" R_LIBS="$lib" \
    qemu-x86_64 -cpu "$model" "$rhome/bin/exec/R" --vanilla --no-echo \
    -f "$here/check_qemu_session.R" --args "$@"
}

# model | automatic choice | refused as not supported
matrix='Haswell avx2 avx512
Nehalem sse41 avx2 avx512
Penryn sse41 avx2 avx512
core2duo sse2 sse41 avx2 avx512
qemu64 sse2 sse41 avx2 avx512
Haswell,-popcnt sse41 avx2 avx512
Haswell,-pclmulqdq sse41 avx2 avx512'

# Models whose backends another model runs already, with the same gaps:
# Penryn runs SSE4.1 without POPCNT, Nehalem with it and without
# PCLMULQDQ's users. Theirs is the automatic choice alone, so their native
# suites leave every backend's kernel tests out.
choice_only=' Haswell,-popcnt Haswell,-pclmulqdq '

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Prints a step's output without the harmless warnings of qemu ("TCG doesn't
# support") and of GoogleTest (no thread count under qemu before a death
# test's fork); on failure prints the rest and stops.
step() {
  if ! "$@" >"$log" 2>&1; then
    grep -v -e "TCG doesn't support" -e "Death tests use fork()" "$log"
    echo "FAILED under $model: $*"
    exit 1
  fi
}

# The counts past 4 GiB check widths, not instructions: they run natively
# and would take minutes emulated. The scalar kernels are baseline code, the
# same on every model: the native suites, the sanitizers and the fuzzer hold
# them to the byte loop, and the ISA check keeps them baseline.
check_model() { # model, automatic choice, refused...
  model=$1 expected=$2
  shift 2
  log=$logs/$model.step
  echo "== $model"
  filter='-PastFourGiB/*:AllBackends/*/scalar*'
  case $choice_only in *" $model "*) filter='-PastFourGiB/*:AllBackends/*' ;; esac
  step env GTEST_FILTER="$filter" sh "$here/run_native_tests.sh" "$build" qemu-x86_64 -cpu "$model"
  grep -E '^\[  (PASSED|SKIPPED) ' "$log" | tail -2
  step run_r "$model" "$expected" "$@"
  grep -v "TCG doesn't support" "$log"
}

# An emulated process keeps to about one core, so the models run at once;
# their reports are printed in the matrix's order. The loop reads a
# here-document, not a pipe, so that its jobs are this shell's to wait for.
models=$(echo "$matrix" | cut -d' ' -f1)
while read -r model expected refused; do
  # shellcheck disable=SC2086
  (check_model "$model" "$expected" $refused >"$logs/$model.log" 2>&1; echo $? >"$logs/$model.status") &
done <<EOF_MATRIX
$matrix
EOF_MATRIX
wait
failed=0
for model in $models; do
  cat "$logs/$model.log"
  [ "$(cat "$logs/$model.status" 2>/dev/null)" = 0 ] || failed=$((failed + 1))
done
[ "$failed" -eq 0 ]
