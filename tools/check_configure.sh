#!/bin/sh
# Checks configure, configure.win and configure.ucrt as R runs them: each
# stops with the one message when the SIMDe headers are missing, and finds
# them through ~/.R/Makevars or through CPPFLAGS in the environment, which
# then reach the compiler; and stops with zlib's message when zlib.h is
# missing. The headers are hidden behind a compiler
# --sysroot that mirrors the system without simde/, so nothing is moved.
# That mirror links out of the tree, so it lives in a temporary folder: R CMD
# build copies through links.
set -eu
rhome=$(R RHOME)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.R" "$work/lib"
unset R_MAKEVARS_USER CPPFLAGS 2>/dev/null || true

# The folder that holds simde/ on this system, as the compiler finds it.
cxx=$("$rhome/bin/R" CMD config CXX17)
sse2_header=$(printf '#include <simde/x86/sse2.h>\n' |
  $cxx $("$rhome/bin/R" CMD config CPPFLAGS) -x c++ -M - |
  tr ' \\' '\n\n' | grep '/simde/x86/sse2\.h$' | head -1)
simde_dir=$(dirname "$(dirname "$sse2_header")")

root=$work/root
mkdir -p "$root/usr/include"
for entry in /usr/include/*; do
  [ "$entry" = "$simde_dir" ] || ln -s "$entry" "$root/usr/include/"
done
for dir in /lib /lib64 /usr/lib /usr/lib64; do
  [ ! -e "$dir" ] || ln -s "$dir" "$root$dir"
done
# A second mirror with SIMDe but without zlib.h.
zlib_header=$(printf '#include <zlib.h>\n' |
  $cxx $("$rhome/bin/R" CMD config CPPFLAGS) -x c++ -M - |
  tr ' \\' '\n\n' | grep '/zlib\.h$' | head -1)
no_zlib=$work/no-zlib
mkdir -p "$no_zlib/usr/include"
for entry in /usr/include/*; do
  [ "$entry" = "$zlib_header" ] || ln -s "$entry" "$no_zlib/usr/include/"
done
for dir in /lib /lib64 /usr/lib /usr/lib64; do
  [ ! -e "$dir" ] || ln -s "$dir" "$no_zlib$dir"
done
mkdir -p "$work/inc" "$work/with space"
ln -s "$simde_dir" "$work/inc/simde"
ln -s "$simde_dir" "$work/with space/simde"

package=$work/package
mkdir -p "$package"
(cd "$(dirname "$0")/.." && tar --exclude=./build --exclude='*.o' --exclude='*.so' \
  --exclude=./src/env_cppflags.mk --exclude=./src/format_libs.mk -cf - .) | (cd "$package" && tar -xf -)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

makevars() { # extra lines for ~/.R/Makevars, the sysroot (the mirror without SIMDe unless named)
  printf 'CXX17 = %s --sysroot=%s\n%s' "$cxx" "${2:-$root}" "$1" >"$work/home/.R/Makevars"
}

run_script() { # script, environment CPPFLAGS ("-" for unset)
  if [ "$2" = "-" ]; then
    (cd "$package" && HOME=$work/home R_HOME=$rhome sh "./$1")
  else
    (cd "$package" && CPPFLAGS=$2 HOME=$work/home R_HOME=$rhome sh "./$1")
  fi >"$work/out" 2>"$work/err"
}

# script, makevars lines, environment CPPFLAGS ("-" for unset), expected
# status, expected line of src/env_cppflags.mk
run_case() {
  makevars "$2"
  rm -f "$package/src/env_cppflags.mk"
  status=0
  run_script "$1" "$3" || status=$?
  [ "$status" -eq "$4" ] || fail "$1 with '$2' / CPPFLAGS '$3': status $status, not $4"
  if [ "$4" -ne 0 ]; then
    check_message "$1"
  elif [ "$(cat "$package/src/env_cppflags.mk" 2>/dev/null)" != "$5" ]; then
    fail "$1 with CPPFLAGS '$3' wrote '$(cat "$package/src/env_cppflags.mk" 2>/dev/null)'"
  fi
}

# Every system's way to the headers and the way to point at a folder.
check_message() {
  for text in 'ERROR: Vantrel needs the SIMDe headers' 'apt-get install libsimde-dev' \
    'dnf install simde-devel' 'brew install simde' 'pacman -S mingw-w64-ucrt-x86_64-simde' \
    '~/.R/Makevars' 'CPPFLAGS += -I/path/to/folder' 'CPPFLAGS=-I/path/to/folder'; do
    grep -qF -- "$text" "$work/err" || fail "$1: message lacks '$text'"
  done
  if [ -n "${first_message:-}" ]; then
    [ "$(cat "$work/err")" = "$first_message" ] || fail "$1: message differs from configure's"
  else
    first_message=$(cat "$work/err")
  fi
}

# R CMD config prints the flags of ~/.R/Makevars with their quotes removed,
# so only the environment's can name a folder with a blank.
quoted_dir="-I\"$work/with space\""
for script in configure configure.win configure.ucrt; do
  run_case "$script" "" - 1 ""
  run_case "$script" "CPPFLAGS += -I$work/inc
" - 0 "ENV_CPPFLAGS = "
  run_case "$script" "" "-I$work/inc" 0 "ENV_CPPFLAGS = -I$work/inc"
  run_case "$script" "" "$quoted_dir" 0 "ENV_CPPFLAGS = $quoted_dir"
done

# Without zlib.h, zlib's message, whichever script runs.
for script in configure configure.win configure.ucrt; do
  makevars "" "$no_zlib"
  status=0
  run_script "$script" - || status=$?
  [ "$status" -eq 1 ] || fail "$script without zlib.h: status $status, not 1"
  for text in 'ERROR: Vantrel needs zlib' 'apt-get install zlib1g-dev' 'dnf install zlib-devel' \
    'CPPFLAGS += -I/path/to/folder'; do
    grep -qF -- "$text" "$work/err" || fail "$script without zlib.h: message lacks '$text'"
  done
done

# The optional decoders: configure says what it found and writes their
# flags; told to look for none, it writes none and says what it went without.
makevars "CPPFLAGS += -I$work/inc
"
run_script configure - || fail "configure with SIMDe failed"
grep -q '^decoders found: zlib' "$work/out" || fail "configure did not say which decoders it found"
[ -f "$package/src/format_libs.mk" ] || fail "configure wrote no src/format_libs.mk"
(cd "$package" && CPPFLAGS=-I$work/inc HOME=$work/home R_HOME=$rhome VANTREL_ZLIB_ONLY=true sh ./configure) \
  >"$work/out" 2>"$work/err" || fail "configure with VANTREL_ZLIB_ONLY failed"
grep -q '^FORMAT_LIBS = *$' "$package/src/format_libs.mk" ||
  fail "VANTREL_ZLIB_ONLY left decoders in: $(cat "$package/src/format_libs.mk")"
grep -q '^built without: libzstd liblzma libbz2' "$work/out" || fail "configure did not say what it built without"

# As R CMD INSTALL runs it: the message, before any compiling; and the
# environment's CPPFLAGS must reach the compiler, not only the probe.
makevars ""
if (cd "$work" && HOME=$work/home R CMD INSTALL --library="$work/lib" package) \
    >"$work/install.log" 2>&1; then
  fail "R CMD INSTALL succeeded without the SIMDe headers"
fi
grep -q 'ERROR: Vantrel needs the SIMDe headers' "$work/install.log" ||
  fail "R CMD INSTALL without the headers did not show the message:" "$(tail -5 "$work/install.log")"
grep -q 'g++' "$work/install.log" && fail "R CMD INSTALL compiled without the headers"
(cd "$work" && HOME=$work/home CPPFLAGS="-I$work/inc" \
  R CMD INSTALL --no-test-load --library="$work/lib" package) >"$work/install.log" 2>&1 ||
  fail "R CMD INSTALL with CPPFLAGS from the environment failed:" "$(tail -20 "$work/install.log")"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "configure check passed: configure, configure.win and configure.ucrt, without SIMDe and without zlib; the optional decoders found or left out"
