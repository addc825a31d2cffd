#!/bin/sh
# Prints the path of this machine's Debian apt sources, whatever the file is
# called: debian.sources on an installed Debian 12, another name in a root
# that mmdebstrap made, the one-line sources.list on older systems. Files of
# other vendors' repositories are passed over.
# Usage: apt_sources.sh
set -eu
sources=$(grep -l -s -E '^(URIs:|deb ).*/debian' /etc/apt/sources.list.d/*.sources \
  /etc/apt/sources.list /etc/apt/sources.list.d/*.list | head -n 1)
if [ -z "$sources" ]; then
  echo "apt_sources.sh: no Debian apt sources under /etc/apt" >&2
  exit 1
fi
echo "$sources"
