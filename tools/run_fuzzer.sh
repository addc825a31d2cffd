#!/bin/sh
# Runs one fuzzer for a while. Fails when it finds anything and prints what
# it found; otherwise prints one line. Inputs that once failed are kept and
# replayed first by every later run.
# Usage: run_fuzzer.sh FUZZER CORPUS_DIR SECONDS
set -eu
fuzzer=$1
corpus=$2
seconds=$3
name=$(basename "$fuzzer")
found=$(dirname "$corpus")/fuzz-found
mkdir -p "$corpus" "$found"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if "$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$found/" "$corpus" "$found" >"$log" 2>&1; then
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$name: passed, $runs executions in $seconds s"
else
  status=$?
  # Everything but libFuzzer's progress lines: the harness's own message,
  # the sanitizer's report and where the input was written.
  grep -v -E '^#[0-9]+[[:space:]]' "$log" || true
  echo "$name: FAILED (exit status $status); failing inputs are kept in $found"
  exit 1
fi
