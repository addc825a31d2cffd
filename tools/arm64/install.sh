#!/bin/sh
# Cross-compiles the package for aarch64 and installs it with the emulated
# arm64 R: the compilers come from an R_MAKEVARS_USER file, everything else
# (configure, the install, the test load) is the arm64 R's own doing.
# Usage: install.sh ROOT_DIR OUT_DIR   (the library goes to OUT_DIR/lib)
set -eu
root=$1
out=$2
mkdir -p "$out/include" "$out/lib"
out=$(cd "$out" && pwd)

# Only these headers of the root: its C library headers would shadow the
# cross compiler's own.
for entry in simde gtest zlib.h zconf.h zstd.h zstd_errors.h lzma.h lzma bzlib.h libdeflate.h isa-l isa-l.h; do
  ln -sfn "$root/usr/include/$entry" "$out/include/$entry"
done
# The decoders' libraries by themselves too, for the same reason: a -L into
# the root would hand the linker the root's libc.so script. configure finds
# them here as it finds them on a host.
rm -rf "$out/zlib"
mkdir -p "$out/libs"
for lib in libz libzstd liblzma libbz2 libdeflate libisal; do
  ln -sfn "$root/usr/lib/aarch64-linux-gnu/$lib.so" "$out/libs/$lib.so"
done

cross=aarch64-linux-gnu
cat >"$out/Makevars" <<MAKEVARS
CC = $cross-gcc
CXX = $cross-g++ -std=gnu++14
CXX11 = $cross-g++
CXX14 = $cross-g++
CXX17 = $cross-g++
CXX20 = $cross-g++
SHLIB_CXXLD = $cross-g++
CPPFLAGS = -I$out/include
LDFLAGS = -L$out/libs
MAKEVARS

# R builds in the source folder: give it a copy, so the host's objects in
# src/ stay as they are.
rm -rf "$out/pkg" && mkdir "$out/pkg"
tar -cf - --exclude=./build --exclude=./.git --exclude='*.o' --exclude='*.so' . |
  tar -xf - -C "$out/pkg"
R_MAKEVARS_USER="$out/Makevars" "$root/usr/lib/R/bin/R" CMD INSTALL --library="$out/lib" "$out/pkg"
