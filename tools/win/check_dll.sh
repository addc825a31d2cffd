#!/bin/sh
# Builds Vantrel.dll as Rtools would, against msvcrt and against UCRT, and
# once more with the kernels assembled to unaligned vector moves; checks what
# each exports and imports, the kernels' stack moves and the instructions,
# and runs the driver under wine64 for each.
# Usage: check_dll.sh WORK_DIR WINE_PREFIX
set -eu
work=$1 prefix=$2
host=x86_64-w64-mingw32
here=$(dirname "$0")
# What every build shares; its link out of the tree stays out of the tree
# (R CMD build copies through links).
common=$(mktemp -d)
trap 'rm -rf "$common"' EXIT
mkdir -p "$common/include" "$common/simde"

# R's Rconfig.h as Windows R has it: no visibility attribute, no alloca.h.
r_include=$(Rscript -e 'cat(R.home("include"))')
grep -Ev 'define (HAVE_VISIBILITY_ATTRIBUTE|HAVE_ALLOCA_H)' "$r_include/Rconfig.h" \
  >"$common/include/Rconfig.h"
# SIMDe through a folder holding only simde/: the host's C headers beside
# it would replace mingw's.
sse2_header=$(printf '#include <simde/x86/sse2.h>\n' |
  $(R CMD config CXX17) $(R CMD config CPPFLAGS) -x c++ -M - | tr ' \\' '\n\n' | grep '/simde/x86/sse2\.h$' | head -1)
ln -s "$(dirname "$(dirname "$sse2_header")")" "$common/simde/simde"
# UCRT, as R 4.2 and later use: the runtime library swapped in the specs.
$host-gcc-posix -dumpspecs | sed 's/-lmsvcrt/-lucrt/g' >"$common/ucrt.specs"
# R's exported symbols, each marked code or data, and those only Windows R has.
{
  nm -D --defined-only "$(R RHOME)/lib/libR.so" | awk '{ print $3, ($2 ~ /^[TtWi]$/ ? "code" : "data") }'
  echo "R_ExpandFileNameUTF8 code"
} >"$common/libR.symbols"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# One instruction a line: "<function> <mnemonic> <operands>".
instructions() { # binary
  $host-objdump -d --no-show-raw-insn "$1" | awk '
    /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/[<>:]/, "", fn); sub(/\..*/, "", fn); next }
    /^ +[0-9a-f]+:\t/ { sub(/^ +[0-9a-f]+:\t/, ""); print fn, $0 }'
}
# Those of the functions the kernel objects define.
kernel_instructions() { # build dir
  $host-nm --defined-only "$1"/obj/kernels/*.o | awk 'NF == 3 && $2 ~ /^[Tt]$/ { print $3 }' |
    sort -u >"$1/kernel_functions"
  instructions "$1/Vantrel.dll" | awk 'NR == FNR { own[$1] = 1; next } $1 in own' \
    "$1/kernel_functions" -
}
aligned_move=' v?mov(ap[sd]|dqa(32|64)?|nt(ps|pd|dq|dqa)) '
stack_moves() { grep -E "$aligned_move" | grep -E '\(%r[sb]p\)' || true; }

# This compiler never spills with aligned moves (Debian patched it), so the
# rule is shown to see them, and the assembler option to rewrite them, on
# hand-written spills.
printf 'spill:\n\tvmovdqa %%ymm0,(%%rsp)\n\tmovaps %%xmm6,16(%%rbp)\n\tret\n' >"$common/spill.s"
for option in "" -Wa,-muse-unaligned-vector-move; do
  $host-gcc $option -c "$common/spill.s" -o "$common/spill.o"
  found=$(instructions "$common/spill.o" | stack_moves | wc -l)
  [ "$found" -eq "$([ -z "$option" ] && echo 2 || echo 0)" ] ||
    fail "the stack move rule finds $found of the hand-written spills${option:+ under $option}"
done

check_dll() { # build dir, C runtime
  dir=$1
  exports=$($host-objdump -p "$dir/Vantrel.dll" |
    awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
         table && /^\t\[ *[0-9]+\] / { print $NF; next } table { table = 0 }')
  echo "$exports" | grep -qx 'R_init_Vantrel' || fail "$dir: R_init_Vantrel is not exported"
  echo "$exports" | grep -qx 'vtl_count_nonzero' || fail "$dir: the vtl_ functions are not exported"
  others=$(echo "$exports" | grep -Evx 'R_init_Vantrel|vtl_[a-z0-9_]+' || true)
  [ -z "$others" ] || fail "$dir: exports more than the vtl_ functions and R_init_Vantrel:" $others

  imports=$($host-objdump -p "$dir/Vantrel.dll" | awk '/DLL Name:/ { print $3 }')
  case $2 in
    msvcrt) runtime='msvcrt\.dll' ;;
    ucrt) runtime='api-ms-win-crt-[a-z0-9-]+\.dll|ucrtbase\.dll' ;;
  esac
  echo "$imports" | grep -Eqx "$runtime" || fail "$dir: does not import the $2 runtime"
  # Rtools links winpthreads statically; Debian has them built for msvcrt only.
  [ "$2" = msvcrt ] || runtime="$runtime|libwinpthread-1\.dll"
  stray=$(echo "$imports" | grep -Evx "R\.dll|KERNEL32\.dll|$runtime" || true)
  [ -z "$stray" ] || fail "$dir: imports more than R.dll, KERNEL32.dll and $2:" $stray

  sh "$here/wine.sh" "$prefix" "$dir/driver.exe" || fail "$dir: the driver failed under wine"
}

# The three builds run side by side; each checked once all are done.
unaligned=$work/msvcrt-unaligned
sh "$here/build.sh" "$work/msvcrt" "$common" msvcrt & msvcrt_build=$!
sh "$here/build.sh" "$work/ucrt" "$common" ucrt & ucrt_build=$!
sh "$here/build.sh" "$unaligned" "$common" msvcrt -Wa,-muse-unaligned-vector-move &
unaligned_build=$!
for build in $msvcrt_build $ucrt_build $unaligned_build; do
  wait "$build" || { echo "a Windows build failed" >&2; exit 1; }
done

for variant in msvcrt ucrt; do
  check_dll "$work/$variant" "$variant"
  # mingw-w64 GCC does not keep 32-byte stack alignment (GCC bug 54412):
  # an aligned spill of a vector register would fault on Windows.
  spills=$(kernel_instructions "$work/$variant" | stack_moves)
  [ -z "$spills" ] || fail "$variant: aligned vector moves through the stack in the kernels:" "$spills"
  sh tools/check_isa.sh "$work/$variant/Vantrel.dll" $(find "$work/$variant/obj" -name '*.o')
done

# The assembler's guard against that fault must leave no aligned move at all.
check_dll "$unaligned" msvcrt
moves=$(kernel_instructions "$unaligned" | grep -E "$aligned_move" || true)
[ -z "$moves" ] || fail "aligned vector moves left in the kernels despite the assembler option:" "$moves"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "Windows check passed: msvcrt, UCRT and unaligned-move builds under wine"
