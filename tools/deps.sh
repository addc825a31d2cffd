#!/bin/sh
# Installs, as root on Debian, everything the package, its tests and its
# benchmarks use. Does nothing when all of it is already there, so it is safe
# to run any number of times.
set -eu

packages="make r-base-dev libsimde-dev r-cran-testthat r-cran-roxygen2 \
  libgtest-dev qemu-user clang libclang-rt-14-dev valgrind binutils \
  devscripts g++-aarch64-linux-gnu mmdebstrap g++-mingw-w64-x86-64 wine wine64 \
  r-cran-pkgbuild r-cran-knitr r-cran-rmarkdown r-cran-cli r-cran-bench pandoc qpdf \
  r-cran-pkgdown r-cran-processx r-cran-jsonlite chromium"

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
