#!/bin/sh
# Runs a Windows program under headless wine64 and returns its exit status.
# The prefix is made on first use (about 17 s); keep it outside the source
# tree: its z: drive links to /, and R CMD build would copy through it.
# Usage: wine.sh PREFIX PROGRAM [ARGUMENT...]
set -eu
prefix=$1
shift
wine=${WINE64:-/usr/lib/wine/wine64}
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  echo "creating the wine prefix $prefix"
  "$wine" wineboot --init >/dev/null 2>&1
fi
exec "$wine" "$@"
