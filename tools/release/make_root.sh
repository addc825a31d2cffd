#!/bin/sh
# Makes (or reuses) a Debian unstable root that carries the current R
# release, from the machine's own mirror. The root is kept between runs; a
# marker written last says it is whole, so a root without it (a run that
# stopped half-way) or whose package list changed is removed and made again.
# Usage: make_root.sh ROOT_DIR (absolute)
set -eu
root=$1
here=$(dirname "$0")
# devscripts brings checkbashisms, without which R CMD check warns.
packages="r-base-dev,libsimde-dev,zlib1g-dev,libzstd-dev,liblzma-dev,libbz2-dev,libdeflate-dev,libisal-dev,r-cran-testthat,r-cran-cli,r-cran-knitr,r-cran-rmarkdown,pandoc,qpdf,tidy,devscripts"
stamp="$root/.vantrel-packages"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$packages" ] && [ -x "$root/usr/bin/R" ]; then
  exit 0
fi

# The machine's sources with the suite set to sid; unstable has no security
# archive.
sid_sources() { # sources file
  case $1 in
    *.sources)
      awk 'BEGIN { RS = ""; ORS = "\n\n" } !/-security/' "$1" |
        sed 's/^Suites:.*/Suites: sid/' ;;
    *)
      awk '$1 != "deb" || /-security/ { next }
           { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
             $(i + 1) = "sid"; if (!seen[$0]++) print }' "$1" ;;
  esac
}

echo "making the Debian unstable root in $root (packages: $packages)"
sh "$here/unmount.sh" "$root" "$root.new"
# --one-file-system: never into a file system mounted there after all.
rm -rf --one-file-system "$root" "$root.new"
mkdir -p "$(dirname "$root")"
machine_sources=$(sh "$here/../apt_sources.sh")
sources="$root.sources"
sid_sources "$machine_sources" >"$sources"
# The mirror's unstable Release file is past its Valid-Until date.
mmdebstrap --quiet --variant=apt --aptopt='Acquire::Check-Valid-Until "false"' \
  --include="$packages" sid "$root.new" "$sources"
rm -f "$sources"
mv "$root.new" "$root"
echo "$packages" >"$stamp"
