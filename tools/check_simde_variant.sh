#!/bin/sh
# R CMD check of the built tarball against a copy of the SIMDe headers whose
# version macros read another release, given the way a user would: the
# CPPFLAGS of an R_MAKEVARS_USER file. The report and the tests must follow
# the headers, not the release this machine has.
# Usage: check_simde_variant.sh OUT_DIR MAJOR.MINOR.MICRO [R]
set -eu
out=$1
version=$2
R=${3:-R}
IFS=. read -r major minor micro <<EOF_VERSION
$version
EOF_VERSION

# The headers the package would otherwise compile against, as R's compiler finds them.
cxx=$("$R" CMD config CXX17)
common=$(printf '#include <simde/simde-common.h>\n' | $cxx -x c++ -M - |
  tr ' \\' '\n\n' | grep '/simde/simde-common\.h$' | head -1)
rm -rf "$out" && mkdir -p "$out/include"
out=$(cd "$out" && pwd)
cp -R "$(dirname "$common")" "$out/include/simde"
sed -i -e "s/^#define SIMDE_VERSION_MAJOR .*/#define SIMDE_VERSION_MAJOR $major/" \
  -e "s/^#define SIMDE_VERSION_MINOR .*/#define SIMDE_VERSION_MINOR $minor/" \
  -e "s/^#define SIMDE_VERSION_MICRO .*/#define SIMDE_VERSION_MICRO $micro/" \
  "$out/include/simde/simde-common.h"
echo "CPPFLAGS = -I$out/include" >"$out/Makevars"

sh tools/check_package.sh "$out/check" "$R" "$R" "$out/Makevars"

# The library the check installed must report the headers it was built with.
reported=$(R_LIBS="$out/check/Vantrel.Rcheck" "$R" --vanilla --no-echo -e \
  'cat(Vantrel::simd_info()$simde_version)')
if [ "$reported" != "$version" ]; then
  echo "FAIL: built against SIMDe $version headers, the library reports $reported"
  exit 1
fi
echo "R CMD check passed against SIMDe headers reading $version"
