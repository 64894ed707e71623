#!/usr/bin/env bash
# Runs the engine tests' FullVolumeTest on a volume of its own that the test fills: a 2 MB
# tmpfs, mounted for the run and gone when the script ends, however it ends. Where no
# tmpfs can be mounted (no right to), says so and exits 77, which ctest takes as skipped.
#
#   full_volume.sh ENGINE_TESTS [EMULATOR...]   (EMULATOR: wine-run for a Windows build)
set -euo pipefail
source "$(dirname "$0")/../../tools/lib/harness.sh"
tests=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-full.XXXXXX")
at_exit rmdir "$dir"
if ! why=$(mount -t tmpfs -o size=2m,mode=0700 tarvik-full "$dir" 2>&1); then
  echo "skipped: no small volume can be mounted here to fill ($why)"
  exit 77
fi
# A Wine server may still hold a file of it for a moment: then it goes once nothing holds it.
at_exit sh -c 'umount "$1" 2>/dev/null || umount -l "$1"' unmount "$dir"
volume=$dir
# A Windows program reaches the folder through Wine's drive Z:.
case "$tests" in *.exe) volume="Z:${dir//\//\\}" ;; esac
TARVIK_FULL_VOLUME=$volume "$@" "$tests" --gtest_filter='FullVolumeTest.*'
