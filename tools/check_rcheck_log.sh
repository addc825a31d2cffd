#!/bin/sh
# Fails unless R CMD check ended with no ERROR, no WARNING and no NOTE other
# than the ones that only come from checking without a network.
# Usage: check_rcheck_log.sh path/to/00check.log
set -eu
log=$1
status=$(grep '^Status:' "$log" || true)
echo "R CMD check $status"
if grep -Eq '(ERROR|WARNING)$' "$log"; then
  grep -E -B2 -A12 '(ERROR|WARNING)$' "$log"
  exit 1
fi
notes=$(grep -n 'NOTE$' "$log" | grep -v 'CRAN incoming feasibility' |
  grep -v 'for future file timestamps' || true)
if [ -n "$notes" ]; then
  echo "unexpected NOTEs:"
  grep -A12 'NOTE$' "$log"
  exit 1
fi
