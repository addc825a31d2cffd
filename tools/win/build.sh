#!/bin/sh
# Builds Vantrel.dll as R's Windows toolchain (Rtools) would, with its flags,
# from the object list of the Makevars R reads there, and links it with a
# plain -shared: only what the sources mark dllexport is exported. Beside it
# go the import library of the R symbols it uses, a stand-in R.dll for them
# and the driver program. Every compiler or linker warning is an error.
# Usage: build.sh OUT_DIR COMMON_DIR msvcrt|ucrt [EXTRA_KERNEL_FLAGS]
set -eu
out=$1 common=$2 crt=$3 kernel_flags=${4:-}
host=x86_64-w64-mingw32
rm -rf "$out" && mkdir -p "$out/obj"
out=$(cd "$out" && pwd) common=$(cd "$common" && pwd)

# R 4.2 and later (UCRT) read src/Makevars.ucrt first; both read
# Makevars.win before Makevars.
case $crt in
  ucrt) candidates="Makevars.ucrt Makevars.win Makevars"
        crt_flags="-specs=$common/ucrt.specs -D_UCRT -D__MSVCRT_VERSION__=0xE00" ;;
  msvcrt) candidates="Makevars.win Makevars" crt_flags="" ;;
  *) echo "unknown C runtime: $crt" >&2; exit 2 ;;
esac
for makevars in $candidates; do
  [ ! -f "src/$makevars" ] || break
done

# A variable of that Makevars as make expands it; Windows R has no
# visibility flag and this build no configure run, so none of the decoders
# the Linux configure found: the build with zlib alone.
makevar() {
  printf 'print:\n\t@echo $(%s)\n' "$1" |
    make -s --no-print-directory -C src -f "$makevars" -f - print CXX_VISIBILITY= ENV_CPPFLAGS= FORMAT_CPPFLAGS= FORMAT_LIBS=
}
objects=$(makevar OBJECTS)
cxx_std=$(makevar CXX_STD)
pkg_cppflags=$(makevar PKG_CPPFLAGS)
pkg_cxxflags=$(makevar PKG_CXXFLAGS)
pkg_cflags=$(makevar PKG_CFLAGS)
# The libraries of PKG_LIBS (zlib) by their static archives, as Rtools has
# only those.
pkg_libs=$(for lib in $(makevar PKG_LIBS); do printf '%s ' "$lib"; done | sed 's/-l\([^ ]*\)/-l:lib\1.a/g')

# Rtools' compiler flags; the Windows Rconfig.h goes before R's own.
r_cppflags=$(R CMD config --cppflags)
# cli's headers, which R CMD INSTALL adds for the package's LinkingTo.
cli_include=$(Rscript -e 'cat(system.file("include", package = "cli"))')
cppflags="-I$common/include $r_cppflags -DNDEBUG $pkg_cppflags -I$common/simde -I$cli_include"
flags="-O2 -Wall -Werror -mfpmath=sse -msse2 -mstackrealign $crt_flags"

# Runs a compiler or linker command and fails on any output it writes.
quietly() {
  if ! "$@" >"$out/messages" 2>&1 || [ -s "$out/messages" ]; then
    cat "$out/messages" >&2
    echo "failed or warned: $*" >&2
    exit 1
  fi
}

for object in $objects; do
  source=${object%.o}.cpp
  mkdir -p "$out/obj/$(dirname "$object")"
  extra=""
  case $object in kernels/*) extra=$kernel_flags ;; esac
  # shellcheck disable=SC2086
  if [ -f "src/$source" ]; then
    (cd src && quietly $host-g++-posix -std=gnu++${cxx_std#CXX} $cppflags $flags $pkg_cxxflags $extra \
      -c "$source" -o "$out/obj/$object")
  else
    (cd src && quietly $host-gcc $cppflags $flags $pkg_cflags $extra \
      -c "${object%.o}.c" -o "$out/obj/$object")
  fi
done
object_files=$(for object in $objects; do printf '%s ' "$out/obj/$object"; done)

# The import library of the R symbols used, from R's own library: what it
# holds as data is imported as DATA (through LibExtern on Windows).
# shellcheck disable=SC2086
$host-nm -u $object_files | awk 'NF == 2 { sub(/^__imp_/, "", $2); print $2 }' |
  sort -u >"$out/undefined"
{
  echo "LIBRARY R.dll"
  echo "EXPORTS"
  awk 'NR == FNR { kind[$1] = $2; next }
       $1 in kind { print "  " $1 (kind[$1] == "data" ? " DATA" : "") }' \
    "$common/libR.symbols" "$out/undefined"
} >"$out/R.def"
$host-dlltool -d "$out/R.def" -l "$out/libR.dll.a" -D R.dll

# The posix thread model, as Rtools has it, for std::thread; linked
# statically, as Rtools links, so that the DLL needs no libwinpthread-1.dll.
# R's import library goes by path, since -static looks for static archives.
# Debian has winpthreads for msvcrt only: the UCRT build takes its DLL.
case $crt in
  ucrt) static=-static-libgcc\ -static-libstdc++
        cp "$(dirname "$($host-gcc-posix -print-file-name=libpthread.a)")/libwinpthread-1.dll" "$out/" ;;
  msvcrt) static=-static ;;
esac
# shellcheck disable=SC2086
quietly $host-g++-posix -shared $static $crt_flags -o "$out/Vantrel.dll" \
  $object_files $pkg_libs "$out/libR.dll.a" -Wl,--out-implib,"$out/libVantrel.dll.a"

# The stand-in R.dll exports what R.def lists, and its helpers for the driver.
tests=$(pwd)/tests/windows
# shellcheck disable=SC2086
(cd "$out" && quietly $host-gcc -O2 -Wall -Werror $crt_flags -I"$common/include" \
  $r_cppflags -shared -o R.dll "$tests/r_standin.c" R.def \
  -Wl,--out-implib,libRstandin.dll.a)
# shellcheck disable=SC2086
(cd "$out" && quietly $host-gcc -O2 -Wall -Wextra -Werror $crt_flags -I"$tests" \
  -I"$(cd "$tests/../../inst/include" && pwd)" -o driver.exe "$tests/driver.c" \
  -L. -lVantrel -lRstandin)
echo "built $out/Vantrel.dll ($crt${kernel_flags:+, kernels with $kernel_flags})"
