#!/bin/sh
# Builds the package's tarball in OUT_DIR with BUILD_R, runs R CMD check
# --as-cran on it offline with CHECK_R, and fails unless the log is clean.
# MAKEVARS, unless empty, is the R_MAKEVARS_USER file of the check alone, so
# the build (and its vignette) keeps the host's compilers and headers;
# CHECK_ARGS go to R CMD check.
# Usage: check_package.sh OUT_DIR BUILD_R CHECK_R MAKEVARS|'' [CHECK_ARGS...]
set -eu
out=$1 build_r=$2 check_r=$3 makevars=$4
shift 4
pkg=$(pwd)
rm -rf "$out" && mkdir -p "$out"
cd "$out"
"$build_r" CMD build --no-manual "$pkg"
if [ -n "$makevars" ]; then
  R_MAKEVARS_USER=$makevars
  export R_MAKEVARS_USER
fi
# Without a network: no CRAN incoming checks and no clock check.
_R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_CRAN_INCOMING_=false _R_CHECK_SYSTEM_CLOCK_=false \
  "$check_r" CMD check --as-cran --no-manual "$@" Vantrel_*.tar.gz
cd "$pkg"
sh tools/check_rcheck_log.sh "$out/Vantrel.Rcheck/00check.log"
