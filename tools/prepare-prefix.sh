#!/usr/bin/env bash
# Prepares a Wine prefix for Tarvik the way an installer of the database engine prepares a
# machine: the prefix exists (made exactly as cmake/wine-run makes it: 32-bit, code page 1251,
# no Mono or Gecko) and the engine's shared folder
#   %ProgramFiles%\Common Files\Microsoft Shared\DAO
# is there, so that Tarvik's first start copies and registers its engine files and every later
# start finds them. Safe to run again: a prepared prefix is left as it is.
#
#   tools/prepare-prefix.sh WINEPREFIX
set -euo pipefail

[ $# -eq 1 ] && [ -n "$1" ] || { echo "usage: prepare-prefix.sh WINEPREFIX" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "$1")
shared="Common Files/Microsoft Shared/DAO"

# The usual layout of a 32-bit prefix: nothing to ask Wine.
if [ -f "$prefix/system.reg" ] && [ -d "$prefix/drive_c/Program Files/$shared" ]; then
  exit 0
fi

export TARVIK_WINEPREFIX="$prefix"
run() { "$root/cmake/wine-run" "$@"; }

# wine-run starts a private display when there is none; one started for this script is ended by it.
xvfb_before=""
[ -f "$prefix.xvfb" ] && xvfb_before=$(cat "$prefix.xvfb" 2>/dev/null || true)
cleanup() {
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  if [ -z "${DISPLAY:-}" ] && [ -f "$prefix.xvfb" ]; then
    now=$(cat "$prefix.xvfb" 2>/dev/null || true)
    if [ -n "$now" ] && [ "$now" != "$xvfb_before" ]; then
      read -r _ pid <<<"$now"
      [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
      rm -f "$prefix.xvfb"
    fi
  fi
}
trap cleanup EXIT

# The folder the program itself will see as PROGRAMFILES, as a Linux path.
programfiles=$(run cmd.exe /c echo %ProgramFiles% | tr -d '\r\n')
case "$programfiles" in
  ""|%*) echo "prepare-prefix: Wine did not report the program files folder" >&2; exit 1 ;;
esac
unix=$(run winepath.exe -u "$programfiles\\${shared//\//\\}" | tr -d '\r\n')
[ -n "$unix" ] || { echo "prepare-prefix: no Linux path for $programfiles" >&2; exit 1; }
mkdir -p "$unix"
