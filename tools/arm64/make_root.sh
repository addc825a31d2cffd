#!/bin/sh
# Makes (or reuses) an arm64 Debian root that R can run from under
# qemu-aarch64. The root is extracted from the machine's own apt sources and
# kept between runs; it is made again when its package list changes.
# Usage: make_root.sh ROOT_DIR (absolute)
set -eu
root=$1
here=$(dirname "$0")
packages="r-base-core,r-base-dev,r-cran-cli,r-cran-testthat,r-cran-withr,r-cran-knitr,r-cran-rmarkdown,libsimde-dev,zlib1g-dev,libgtest-dev,libzstd-dev,liblzma-dev,libbz2-dev,libdeflate-dev,libisal-dev"
stamp="$root/.vantrel-packages"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$packages" ]; then
  sh "$here/fix_root.sh" "$root"
  exit 0
fi

echo "making the arm64 root in $root (packages: $packages)"
rm -rf "$root" "$root.new"
mkdir -p "$(dirname "$root")"
sources=$(sh "$here/../apt_sources.sh")
mmdebstrap --quiet --variant=extract --architectures=arm64 --include="$packages" \
  bookworm "$root.new" "$sources"
mv "$root.new" "$root"
sh "$here/fix_root.sh" "$root"
echo "$packages" >"$stamp"
