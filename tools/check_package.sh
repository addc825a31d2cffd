#!/bin/sh
# Runs R CMD check --as-cran offline on the package's TARBALL with CHECK_R,
# in OUT_DIR, and fails unless the log is clean. MAKEVARS, unless empty, is
# the R_MAKEVARS_USER file of the check; CHECK_ARGS go to R CMD check.
# Usage: check_package.sh OUT_DIR TARBALL CHECK_R MAKEVARS|'' [CHECK_ARGS...]
set -eu
out=$1 tarball=$2 check_r=$3 makevars=$4
shift 4
pkg=$(pwd)
tarball=$(cd "$(dirname "$tarball")" && pwd)/$(basename "$tarball")
rm -rf "$out" && mkdir -p "$out"
cd "$out"
if [ -n "$makevars" ]; then
  R_MAKEVARS_USER=$makevars
  export R_MAKEVARS_USER
fi
# Without a network: no CRAN incoming checks and no clock check.
_R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_CRAN_INCOMING_=false _R_CHECK_SYSTEM_CLOCK_=false \
  "$check_r" CMD check --as-cran --no-manual "$@" "$tarball"
cd "$pkg"
sh tools/check_rcheck_log.sh "$out/Vantrel.Rcheck/00check.log"
