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

# The typed kernels compare whole registers of int32 and double lanes.
for check in 'count_nonzero_int32_neon cmeq[[:space:]]+v[0-9]+\.4s' \
  'count_nonzero_double_neon fcmeq[[:space:]]+v[0-9]+\.2d'; do
  name=${check%% *}
  pattern=${check#* }
  typed=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$so" |
    awk -v fn="$name" '/^[0-9a-f]+ <.*>:$/ { f = $2; gsub(/[<>:]/, "", f); sub(/\..*/, "", f); inside = f == fn } inside')
  if ! echo "$typed" | grep -Eq "[[:space:]]$pattern"; then
    echo "FAIL: $name does not compare its lanes with ${pattern%%\[*}"
    exit 1
  fi
done
echo "NEON check passed: the int32 and double kernels compare whole lanes"
