#!/bin/sh
# Unmounts every file system mounted under the given folders, the deepest
# first: what a run of the check or of mmdebstrap left when it was killed.
# Usage: unmount.sh DIR... (absolute)
set -eu
for dir in "$@"; do
  awk -v under="$dir/" 'index($2, under) == 1 { print $2 }' /proc/self/mounts
done | sort -r | while read -r point; do
  umount "$point" || umount --lazy "$point"
done
