#!/bin/sh
# Installs the package's tarball against a copy of the SIMDe headers whose
# version macros read another release, given the way a user would: the
# CPPFLAGS of an R_MAKEVARS_USER file. The report must name the headers it
# was built with and the testthat files must pass on that build: both follow
# the headers, not the release this machine has. The CRAN check itself is
# r-check's and release-check's.
# Usage: check_simde_variant.sh OUT_DIR MAJOR.MINOR.MICRO TARBALL [R]
set -eu
out=$1
version=$2
tarball=$3
R=${4:-R}
IFS=. read -r major minor micro <<EOF_VERSION
$version
EOF_VERSION

# The headers the package would otherwise compile against, as R's compiler finds them.
cxx=$("$R" CMD config CXX17)
common=$(printf '#include <simde/simde-common.h>\n' | $cxx -x c++ -M - |
  tr ' \\' '\n\n' | grep '/simde/simde-common\.h$' | head -1)
rm -rf "$out" && mkdir -p "$out/include" "$out/lib"
out=$(cd "$out" && pwd)
cp -R "$(dirname "$common")" "$out/include/simde"
sed -i -e "s/^#define SIMDE_VERSION_MAJOR .*/#define SIMDE_VERSION_MAJOR $major/" \
  -e "s/^#define SIMDE_VERSION_MINOR .*/#define SIMDE_VERSION_MINOR $minor/" \
  -e "s/^#define SIMDE_VERSION_MICRO .*/#define SIMDE_VERSION_MICRO $micro/" \
  "$out/include/simde/simde-common.h"
echo "CPPFLAGS = -I$out/include" >"$out/Makevars"

R_MAKEVARS_USER=$out/Makevars "$R" CMD INSTALL --library="$out/lib" "$tarball"

# The library must report the headers it was built with.
reported=$(R_LIBS="$out/lib" "$R" --vanilla --no-echo -e 'cat(Vantrel::simd_info()$simde_version)')
if [ "$reported" != "$version" ]; then
  echo "FAIL: built against SIMDe $version headers, the library reports $reported"
  exit 1
fi
sh tools/run_test_files.sh "simde-$version" "$out/lib" "$R"
echo "the build against SIMDe headers reading $version reports them and passes its tests"
