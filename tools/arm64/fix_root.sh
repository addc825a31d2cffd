#!/bin/sh
# Does what the maintainer scripts of an extracted root would have done, so
# that R runs from it under qemu-aarch64 and every nested R stays emulated.
# Safe to run again on a root it has fixed.
# Usage: fix_root.sh ROOT_DIR (absolute)
set -eu
root=$1
rhome=$root/usr/lib/R
multiarch=$root/usr/lib/aarch64-linux-gnu

# Absolute links would leave the root; make them relative inside it.
find "$root" -type l -lname '/*' | while read -r link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -sm --relative-to="$(dirname "$link")" "$root$target")" "$link"
done

# The links update-alternatives makes for the reference BLAS and LAPACK.
for lib in libblas.so.3 libblas.so; do
  ln -sfn "blas/$lib" "$multiarch/$lib"
done
for lib in liblapack.so.3 liblapack.so; do
  ln -sfn "lapack/$lib" "$multiarch/$lib"
done

[ -f "$root/etc/R/Renviron" ] || cp "$rhome/etc/Renviron.ucf" "$root/etc/R/Renviron"

# The front end names R's folders; point them into the root. The check on
# /usr/lib/R at its top would otherwise switch to the host's R.
for front in "$rhome/bin/R" "$root/usr/bin/R"; do
  sed -i -e "s|^R_HOME_DIR=.*|R_HOME_DIR=$rhome|" \
    -e "s|^\\(R_[A-Z]*_DIR\\)=.*/usr/share/R/|\\1=$root/usr/share/R/|" "$front"
done

# The kernel cannot run arm64 programs here (no binfmt), so each program R
# starts by path must be a script that runs it under qemu. Rscript finds the
# front end through RHOME.
wrap() { # program, extra environment
  if ! [ -f "$1.aarch64" ]; then
    mv "$1" "$1.aarch64"
  fi
  printf '#!/bin/sh\n%sexec qemu-aarch64 -L "%s" "%s.aarch64" "$@"\n' "$2" "$root" "$1" >"$1"
  chmod 755 "$1"
}
wrap "$rhome/bin/exec/R" ""
wrap "$rhome/bin/Rscript" "RHOME=\"$rhome\" "
