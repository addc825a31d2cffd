#!/bin/sh
# R CMD check --as-cran, offline, by the current R release: the R, compilers
# and SIMDe of a Debian unstable root (made or reused by make_root.sh), run
# inside it by chroot. The working tree is copied into the root, so the clone
# stays clean; the check's logs are copied back to OUT_DIR.
# Usage: check.sh ROOT_DIR OUT_DIR (as root, from the package's folder)
set -eu
root=$1 out=$2
here=$(dirname "$0")
start=$(date +%s)

# Clones share the root: one run at a time.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
flock 9

# First whatever a killed run left mounted.
sh "$here/unmount.sh" "$root"
trap 'sh "$here/unmount.sh" "$root"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

sh "$here/make_root.sh" "$root"
root_seconds=$(($(date +%s) - start))

rm -rf "$root/vantrel" && mkdir -p "$root/vantrel/src"
tar --exclude=./.git --exclude=./build --exclude='*.o' --exclude='*.so' -cf - . |
  tar -C "$root/vantrel/src" -xf -
# mmdebstrap left the device nodes in /dev; R needs only /proc besides.
mount --bind /proc "$root/proc"

# MAKEFLAGS passes on the jobs the caller gave R's builds.
in_root() { # shell command
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 MAKEFLAGS="${MAKEFLAGS:-}" \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin sh -c "$1"
}
# Expanded inside the root.
# shellcheck disable=SC2016
in_root 'R --version | head -n 1
  $(R CMD config CXX17) --version | head -n 1
  echo "SIMDe $(dpkg-query -W -f="\${Version}" libsimde-dev)"'
# The tarball is built by this R too, as CRAN's release checks get it.
if in_root 'mkdir -p /vantrel/tarball && cd /vantrel/tarball && R CMD build --no-manual /vantrel/src &&
    cd /vantrel/src && sh tools/check_package.sh /vantrel/check /vantrel/tarball/Vantrel_*.tar.gz R ""'; then
  status=0
else
  status=$?
fi

rm -rf "$out" && mkdir -p "$out"
cp "$root"/vantrel/check/Vantrel.Rcheck/00*.* "$out"/ 2>/dev/null || true
echo "release-check: $(($(date +%s) - start)) s, of which $root_seconds s for the root; logs in $out"
exit "$status"
