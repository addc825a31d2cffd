#!/bin/sh
# Checks the instructions of the built shared library: each kernel uses its
# own instruction set natively, and nothing else goes beyond baseline x86-64.
# With object files given, only the functions they define are judged beyond
# the kernels, so that C runtime code linked into a Windows DLL (mingw's
# gdtoa, behind snprintf, has TZCNT) is not taken for the library's own.
# Usage: check_isa.sh path/to/Vantrel.so|Vantrel.dll [OBJECT...]
set -eu
lib=$1
shift
listing=$(mktemp)
own=$(mktemp)
trap 'rm -f "$listing" "$own"' EXIT

# The binutils of the library's own format: PE files start with "MZ".
if [ "$(head -c 2 "$lib")" = MZ ]; then
  tools_prefix=x86_64-w64-mingw32-
else
  tools_prefix=
fi

# One line per instruction: "<function> <mnemonic> <operands>".
"${tools_prefix}objdump" -d --no-show-raw-insn "$lib" | awk '
  /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/[<>:]/, "", fn); next }
  /^ +[0-9a-f]+:\t/ { sub(/^ +[0-9a-f]+:\t/, ""); print fn, $0 }
' >"$listing"

# Beyond baseline (SSE2), one instruction family a line.
mnemonics=$(sed -e 's/[[:space:]]*#.*//' -e '/^$/d' <<'FAMILIES' | paste -s -d '|' -
v[a-z0-9]+                                          # VEX and EVEX: AVX and later
k[a-z]+[bwdq]                                       # AVX-512 opmask
popcnt                                              # POPCNT
pclmul[a-z]*                                        # PCLMULQDQ
lzcnt                                               # LZCNT
tzcnt|andn|bextr|blsi|blsmsk|blsr                   # BMI1
bzhi|pdep|pext|rorx|sarx|shlx|shrx|mulx             # BMI2
adcx|adox                                           # ADX
movbe                                               # MOVBE
crc32|pcmp[ei]str[im]|pcmpgtq                       # SSE4.2
ptest|pblend[a-z]*|blendv?p[sd]|pmins[bd]|pminu[wd]|pmaxs[bd]|pmaxu[wd]|pmov[sz]x[a-z]*|pmuldq|pmulld|pcmpeqq|packusdw|pextr[bdq]|pinsr[bdq]|extractps|insertps|round[ps][sd]|dpp[sd]|mpsadbw|phminposuw|movntdqa  # SSE4.1
pshufb|palignr|phadd[a-z]*|phsub[a-z]*|pabs[bwd]|psign[bwd]|pmaddubsw|pmulhrsw  # SSSE3
lddqu|movddup|movs[hl]dup|haddp[sd]|hsubp[sd]|addsubp[sd]  # SSE3
xgetbv|xsave[a-z]*|xrstor[a-z]*                     # XSAVE
FAMILIES
)
registers='%[yz]mm|%k[0-7]|%xmm(1[6-9]|2[0-9]|3[01])' # 256/512-bit, opmask, upper 16
beyond="^[^ ]+ ($mnemonics)( |$)|$registers"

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

# Every job of a backend is compiled for the backend's instruction set.
for job in nonzero byte line_ends; do
  [ -n "$(in_function count_${job}_sse2)" ] || fail "no count_${job}_sse2 in $lib"
  expect count_${job}_sse2 "PCMPEQB" ' pcmpeqb '
  expect count_${job}_sse2 "PMOVMSKB" ' pmovmskb '
  refuse count_${job}_sse2 "POPCNT" ' popcnt '
  expect count_${job}_sse41 "PTEST" ' ptest '
  refuse count_${job}_sse41 "POPCNT" ' popcnt '
  expect count_${job}_avx2 "256-bit VPCMPEQB" ' vpcmpeqb .*%ymm'
  expect count_${job}_avx2 "VPMOVMSKB" ' vpmovmskb '
  expect count_${job}_avx2 "POPCNT" ' popcnt '
  expect count_${job}_avx512 "VPCMPEQB into an opmask register" ' vpcmpeqb .*,%k[0-7]$'
  expect count_${job}_avx512 "KMOVQ" ' kmovq '
  expect count_${job}_avx512 "POPCNT" ' popcnt '
done

# The delimited-text job compares whole bytes too; the quote state of the
# AVX2 and AVX-512 kernels is a carry-less multiply, which their selection
# asks for, and the others' a shift ladder.
[ -n "$(in_function count_quoted_sse2)" ] || fail "no count_quoted_sse2 in $lib"
expect count_quoted_sse2 "PCMPEQB" ' pcmpeqb '
expect count_quoted_sse2 "PMOVMSKB" ' pmovmskb '
for isa in sse2 sse41; do
  refuse count_quoted_$isa "POPCNT" ' popcnt '
  refuse count_quoted_$isa "PCLMULQDQ" ' v?pclmul'
done
expect count_quoted_avx2 "256-bit VPCMPEQB" ' vpcmpeqb .*%ymm'
expect count_quoted_avx512 "VPCMPEQB into an opmask register" ' vpcmpeqb .*,%k[0-7]$'
for isa in avx2 avx512; do
  expect count_quoted_$isa "POPCNT" ' popcnt '
  expect count_quoted_$isa "PCLMULQDQ" ' v?pclmul'
done
# The fields job walks the delimited-text job's masks with its backend's bit
# count: POPCNT where the selection promises it, else the portable count.
for isa in scalar sse2 sse41 avx2 avx512; do
  [ -n "$(in_function count_fields_$isa)" ] || fail "no count_fields_$isa in $lib"
done
for isa in sse2 sse41; do
  refuse count_fields_$isa "POPCNT" ' popcnt '
done
refuse count_fields_scalar "instructions beyond SSE2" "$beyond"
for isa in avx2 avx512; do
  expect count_fields_$isa "POPCNT" ' popcnt '
done
# The fixed-string job compares each block with the pattern's first and last
# bytes; the histogram is the same table loop everywhere, but each backend's
# copy is its own.
expect count_matches_sse2 "PCMPEQB" ' pcmpeqb '
expect count_matches_sse2 "PMOVMSKB" ' pmovmskb '
expect count_matches_sse41 "PCMPEQB" ' pcmpeqb '
expect count_matches_avx2 "256-bit VPCMPEQB" ' vpcmpeqb .*%ymm'
expect count_matches_avx2 "VPMOVMSKB" ' vpmovmskb '
expect count_matches_avx512 "VPCMPEQB into an opmask register" ' vpcmpeqb .*,%k[0-7]$'
for isa in scalar sse2 sse41 avx2 avx512; do
  [ -n "$(in_function count_bytes_$isa)" ] || fail "no count_bytes_$isa in $lib"
done
# GCC writes __builtin_ctzll as REP BSF, which objdump shows as TZCNT: a
# processor without BMI1 runs it as BSF, the same for the non-zero masks
# the fixed-string job gives it.
rep_bsf='^count_matches_sse2(\.[a-z0-9.]+)? tzcnt '
for isa in scalar sse2; do
  if in_function count_matches_$isa | grep -Ev "$rep_bsf" | grep -Eq "$beyond"; then
    fail "count_matches_$isa uses instructions beyond SSE2"
  fi
  refuse count_bytes_$isa "instructions beyond SSE2" "$beyond"
done

# The typed jobs compare lanes of 4 bytes (int32) and 8 (double) instead.
for job in nonzero_int32 nonzero_double; do
  [ -n "$(in_function count_${job}_sse2)" ] || fail "no count_${job}_sse2 in $lib"
  refuse count_${job}_sse2 "POPCNT" ' popcnt '
  expect count_${job}_sse41 "PTEST" ' ptest '
  refuse count_${job}_sse41 "POPCNT" ' popcnt '
  expect count_${job}_avx2 "POPCNT" ' popcnt '
  expect count_${job}_avx512 "POPCNT" ' popcnt '
done
for isa in sse2 sse41; do
  expect count_nonzero_int32_$isa "PCMPEQD" ' pcmpeqd '
  expect count_nonzero_double_$isa "CMPEQPD" ' cmpeqpd '
  expect count_nonzero_double_$isa "CMPUNORDPD" ' cmpunordpd '
  expect count_nonzero_double_$isa "MOVMSKPD" ' movmskpd '
done
expect count_nonzero_int32_avx2 "256-bit VPCMPEQD" ' vpcmpeqd .*%ymm'
expect count_nonzero_int32_avx2 "VMOVMSKPS" ' vmovmskps '
expect count_nonzero_double_avx2 "256-bit VCMPEQPD" ' vcmpeqpd .*%ymm'
expect count_nonzero_double_avx2 "256-bit VCMPUNORDPD" ' vcmpunordpd .*%ymm'
expect count_nonzero_double_avx2 "VMOVMSKPD" ' vmovmskpd '
expect count_nonzero_int32_avx512 "VPCMPEQD into an opmask register" ' vpcmpeqd .*%zmm.*,%k[0-7]$'
expect count_nonzero_double_avx512 "VCMPEQPD into an opmask register" ' vcmpeqpd .*%zmm.*,%k[0-7]$'
expect count_nonzero_double_avx512 "VCMPUNORDPD into an opmask register" ' vcmpunordpd .*%zmm.*,%k[0-7]$'
for job in nonzero_int32 nonzero_double; do
  expect count_${job}_avx512 "KMOV" ' kmov[bwdq] '
done

# The functions to judge: all of them, or those the objects define.
if [ $# -gt 0 ]; then
  "${tools_prefix}nm" --defined-only "$@" | awk 'NF == 3 && $2 ~ /^[Tt]$/ { print $3 }' |
    sort -u >"$own"
  judged() { awk 'NR == FNR { own[$1] = 1; next } { fn = $1; sub(/\..*/, "", fn) } fn in own' "$own" -; }
else
  judged() { cat; }
fi

# XGETBV is allowed in the probe that runs it only after seeing OSXSAVE.
outside=$(judged <"$listing" | grep -E "$beyond" |
  grep -Ev '^count_(nonzero|nonzero_int32|nonzero_double|byte|bytes|matches|line_ends|quoted|fields)_(sse41|avx2|avx512)(\.[a-z0-9.]+)? ' |
  grep -Ev '^(_Z[0-9]+)?native_xgetbv[a-z]* xgetbv( |$)' | grep -Ev "$rep_bsf" || true)
if [ -n "$outside" ]; then
  fail "instructions beyond baseline x86-64 outside the SSE4.1, AVX2 and AVX-512 kernels:"
  echo "$outside" | head -20
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "instruction check passed: $(judged <"$listing" | wc -l) instructions judged in $lib"
