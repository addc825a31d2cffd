#!/bin/sh
# Checks the aarch64 library: the NEON kernel is there and compares bytes
# with zero by CMEQ on whole vector registers.
# Usage: check_neon.sh path/to/Vantrel.so
set -eu
so=$1
kernel=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$so" |
  awk '/^[0-9a-f]+ <.*>:$/ { inside = ($2 ~ /^<count_nonzero_neon(\.[a-z0-9.]+)?>:$/) } inside')
if [ -z "$kernel" ]; then
  echo "FAIL: no count_nonzero_neon in $so"
  exit 1
fi
if ! echo "$kernel" | grep -Eq '[[:space:]]cmeq[[:space:]]+v[0-9]+\.16b, v[0-9]+\.16b, #0'; then
  echo "FAIL: count_nonzero_neon does not compare with CMEQ against zero"
  exit 1
fi
echo "NEON check passed: count_nonzero_neon has $(echo "$kernel" | grep -c cmeq) CMEQ in $so"
