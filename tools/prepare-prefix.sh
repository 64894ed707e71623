#!/usr/bin/env bash
# Prepares a Wine prefix for Tarvik the way an installer of the database engine prepares a
# machine: the prefix exists (made by cmake/wine-run: code page 1251, no Mono or Gecko, the
# dialogs' font; win32 unless TARVIK_WINEARCH=win64 asks for a prefix of the 64-bit program)
# and the engine's shared folder
#   %ProgramFiles%\Common Files\Microsoft Shared\DAO
# is there, so that Tarvik's first start copies and registers its engine files and every later
# start finds them. Safe to run again: a prepared prefix is left as it is.
#
#   tools/prepare-prefix.sh WINEPREFIX
set -euo pipefail
[ $# -eq 1 ] && [ -n "$1" ] || { echo "usage: prepare-prefix.sh WINEPREFIX" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/lib/harness.sh"
prefix=$(realpath -m "$1")
shared="Common Files/Microsoft Shared/DAO"

# The usual layout of a prepared prefix: nothing to ask Wine.
if [ -f "$prefix/.tarvik-ready" ] && prefix_has_font "$prefix" &&
   [ -d "$prefix/drive_c/Program Files/$shared" ]; then
  exit 0
fi

export TARVIK_WINEPREFIX="$prefix"
run() { "$root/cmake/wine-run" "$@"; }
# Without a display, one of this script's own, which ends after the prefix's Wine server.
display_start
at_exit env WINEPREFIX="$prefix" wineserver -w

# The folder the program itself will see as PROGRAMFILES, as a Linux path.
programfiles=$(run cmd.exe /c echo %ProgramFiles% | tr -d '\r\n')
case "$programfiles" in
  ""|%*) echo "prepare-prefix: Wine did not report the program files folder" >&2; exit 1 ;;
esac
unix=$(run winepath.exe -u "$programfiles\\${shared//\//\\}" | tr -d '\r\n')
[ -n "$unix" ] || { echo "prepare-prefix: no Linux path for $programfiles" >&2; exit 1; }
mkdir -p "$unix"
