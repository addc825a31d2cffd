#!/bin/sh
# Runs each named make target as one stage of the test run: a header before
# it, its time after it, then every stage's result and one closing line
# "N passed, N failed". A failed stage does not stop the later ones, so one
# run shows every failure; the exit status is non-zero when any failed.
# Usage: run_stages.sh MAKE STAGE...
set -u
make=$1
shift
passed=0
failed=0
summary=""
for stage in "$@"; do
  printf '\n======== %s ========\n' "$stage"
  start=$(date +%s)
  if $make --no-print-directory "$stage"; then
    result=passed
    passed=$((passed + 1))
  else
    result=FAILED
    failed=$((failed + 1))
  fi
  seconds=$(($(date +%s) - start))
  printf -- '-------- %s %s (%s s)\n' "$stage" "$result" "$seconds"
  summary="$summary$(printf '  %-22s %-7s %5s s' "$stage" "$result" "$seconds")
"
done
printf '\n======== summary ========\n%s' "$summary"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
