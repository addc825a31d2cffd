#!/bin/sh
# Checks the aarch64 library: each NEON kernel is there and compares whole
# vector registers: bytes by CMEQ, against zero for the non-zero count and
# against a register for the byte and line-end counts; int32 lanes by CMEQ
# and double lanes by FCMEQ.
# Usage: check_neon.sh path/to/Vantrel.so
set -eu
so=$1
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
aarch64-linux-gnu-objdump -d --no-show-raw-insn "$so" >"$listing"

failures=0
check() { # kernel, description, instruction pattern
  kernel=$(awk -v name="$1" '/^[0-9a-f]+ <.*>:$/ {
      fn = $2; gsub(/[<>:]/, "", fn); sub(/\..*/, "", fn); inside = (fn == name)
    } inside' "$listing")
  if [ -z "$kernel" ]; then
    echo "FAIL: no $1 in $so"
    failures=$((failures + 1))
  elif ! echo "$kernel" | grep -Eq "[[:space:]]$3"; then
    echo "FAIL: $1 does not compare with $2"
    failures=$((failures + 1))
  else
    echo "NEON check passed: $1 compares with $2"
  fi
}
check count_nonzero_neon "CMEQ against zero" 'cmeq[[:space:]]+v[0-9]+\.16b, v[0-9]+\.16b, #0'
check count_byte_neon "CMEQ against a register" 'cmeq[[:space:]]+v[0-9]+\.16b, v[0-9]+\.16b, v[0-9]+\.16b'
check count_line_ends_neon "CMEQ against a register" 'cmeq[[:space:]]+v[0-9]+\.16b, v[0-9]+\.16b, v[0-9]+\.16b'
check count_matches_neon "CMEQ against a register" 'cmeq[[:space:]]+v[0-9]+\.16b, v[0-9]+\.16b, v[0-9]+\.16b'
check count_nonzero_int32_neon "CMEQ on int32 lanes" 'cmeq[[:space:]]+v[0-9]+\.4s'
check count_nonzero_double_neon "FCMEQ on double lanes" 'fcmeq[[:space:]]+v[0-9]+\.2d'
[ "$failures" -eq 0 ]
