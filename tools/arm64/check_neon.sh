#!/bin/sh
# Checks the aarch64 library: each NEON kernel is there and compares bytes
# by CMEQ on whole vector registers, against zero for the non-zero count and
# against a register for the byte and line-end counts.
# Usage: check_neon.sh path/to/Vantrel.so
set -eu
so=$1
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
aarch64-linux-gnu-objdump -d --no-show-raw-insn "$so" >"$listing"

failures=0
check() { # kernel, description, pattern
  kernel=$(awk -v name="$1" '/^[0-9a-f]+ <.*>:$/ {
      fn = $2; gsub(/[<>:]/, "", fn); sub(/\..*/, "", fn); inside = (fn == name)
    } inside' "$listing")
  if [ -z "$kernel" ]; then
    echo "FAIL: no $1 in $so"
    failures=$((failures + 1))
  elif ! echo "$kernel" | grep -Eq "[[:space:]]cmeq[[:space:]]+v[0-9]+\\.16b, v[0-9]+\\.16b, $3"; then
    echo "FAIL: $1 does not compare with CMEQ $2"
    failures=$((failures + 1))
  else
    echo "NEON check passed: $1 has $(echo "$kernel" | grep -c cmeq) CMEQ in $so"
  fi
}
check count_nonzero_neon "against zero" '#0'
check count_byte_neon "against a register" 'v[0-9]+\.16b'
check count_line_ends_neon "against a register" 'v[0-9]+\.16b'
[ "$failures" -eq 0 ]
