#!/bin/sh
# Installs, as root on Debian, what the package needs in one of two weights:
# with --demo only what `make demo` uses (R, the compilers R uses, SIMDe,
# zlib's headers, cli); without it everything the tests, the emulated
# platforms and the benchmark use as well. Does nothing when all of it is
# already there, and reads the package lists only when something is missing,
# so it is safe to run any number of times.
# Usage: deps.sh [--demo]
set -eu

demo_packages="make r-base-dev libsimde-dev zlib1g-dev r-cran-cli"

packages="$demo_packages r-cran-testthat r-cran-roxygen2 \
  libgtest-dev qemu-user clang libclang-rt-14-dev libomp-14-dev valgrind binutils locales-all \
  devscripts g++-aarch64-linux-gnu mmdebstrap g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 \
  r-cran-pkgbuild r-cran-knitr r-cran-rmarkdown r-cran-cli r-cran-bench pandoc qpdf \
  r-cran-pkgdown r-cran-processx r-cran-jsonlite r-cran-xml2 chromium python3-numpy \
  libzstd-dev liblzma-dev libbz2-dev libdeflate-dev libisal-dev zstd xz-utils bzip2 tabix isal"

case ${1:-} in
  --demo) packages=$demo_packages ;;
  "") ;;
  *) echo "usage: deps.sh [--demo]" >&2; exit 2 ;;
esac

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086
apt-get install -y --no-install-recommends $missing
