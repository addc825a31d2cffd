#!/bin/sh
# Checks the instructions of the built shared library: each kernel uses its
# own instruction set natively, and nothing else goes beyond baseline x86-64.
# Usage: check_isa.sh path/to/Vantrel.so
set -eu
so=$1
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT

# One line per instruction: "<function> <mnemonic> <operands>".
objdump -d --no-show-raw-insn "$so" | awk '
  /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/[<>:]/, "", fn); next }
  /^ +[0-9a-f]+:\t/ { sub(/^ +[0-9a-f]+:\t/, ""); print fn, $0 }
' >"$listing"

# Beyond baseline (SSE2): VEX/EVEX and opmask instructions, wide or upper
# registers, and the SSE3..SSE4.2, POPCNT, BMI and XSAVE-family mnemonics.
beyond='^[^ ]+ (v[a-z0-9]+|k[a-z]+[bwdq]|popcnt|lzcnt|tzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|pdep|pext|rorx|sarx|shlx|shrx|mulx|adcx|adox|movbe|crc32|ptest|pshufb|palignr|phadd[a-z]*|phsub[a-z]*|pabs[bwd]|psign[bwd]|pmaddubsw|pmulhrsw|pblend[a-z]*|blendv?p[sd]|pmins[bd]|pminu[wd]|pmaxs[bd]|pmaxu[wd]|pmov[sz]x[a-z]*|pmuldq|pmulld|pcmpeqq|pcmpgtq|packusdw|pextr[bdq]|pinsr[bdq]|extractps|insertps|round[ps][sd]|dpp[sd]|mpsadbw|phminposuw|movntdqa|pcmp[ei]str[im]|lddqu|movddup|movs[hl]dup|haddp[sd]|hsubp[sd]|addsubp[sd]|xgetbv|xsave[a-z]*|xrstor[a-z]*)( |$)|%[yz]mm|%k[0-7]|%xmm(1[6-9]|2[0-9]|3[01])'

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

in_function() { grep -E "^$1(\.[a-z0-9.]+)? " "$listing" || true; }
expect() { # function, description, pattern
  in_function "$1" | grep -Eq "$3" || fail "$1 lacks $2"
}
refuse() { # function, description, pattern
  if in_function "$1" | grep -Eq "$3"; then fail "$1 uses $2"; fi
}

[ -n "$(in_function count_nonzero_sse2)" ] || fail "no count_nonzero_sse2 in $so"
expect count_nonzero_sse2 "PCMPEQB" ' pcmpeqb '
expect count_nonzero_sse2 "PMOVMSKB" ' pmovmskb '
refuse count_nonzero_sse2 "POPCNT" ' popcnt '
expect count_nonzero_sse41 "PTEST" ' ptest '
refuse count_nonzero_sse41 "POPCNT" ' popcnt '
expect count_nonzero_avx2 "256-bit VPCMPEQB" ' vpcmpeqb .*%ymm'
expect count_nonzero_avx2 "VPMOVMSKB" ' vpmovmskb '
expect count_nonzero_avx2 "POPCNT" ' popcnt '
expect count_nonzero_avx512 "VPCMPEQB into an opmask register" ' vpcmpeqb .*,%k[0-7]$'
expect count_nonzero_avx512 "KMOVQ" ' kmovq '
expect count_nonzero_avx512 "POPCNT" ' popcnt '

# XGETBV is allowed in the probe that runs it only after seeing OSXSAVE.
outside=$(grep -E "$beyond" "$listing" |
  grep -Ev '^count_nonzero_(sse41|avx2|avx512)(\.[a-z0-9.]+)? ' |
  grep -Ev '^(_Z[0-9]+)?native_xgetbv[a-z]* xgetbv( |$)' || true)
if [ -n "$outside" ]; then
  fail "instructions beyond baseline x86-64 outside the SSE4.1, AVX2 and AVX-512 kernels:"
  echo "$outside" | head -20
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "instruction check passed: $(wc -l <"$listing") instructions in $so"
