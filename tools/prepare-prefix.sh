#!/usr/bin/env bash
# Prepares a Wine prefix for Tarvik the way an installer of the database engine prepares a
# machine: the prefix exists (made exactly as cmake/wine-run makes it: code page 1251, no Mono
# or Gecko; win32 unless TARVIK_WINEARCH=win64 asks for a prefix of the 64-bit program) and the
# engine's shared folder
#   %ProgramFiles%\Common Files\Microsoft Shared\DAO
# is there, so that Tarvik's first start copies and registers its engine files and every later
# start finds them. Safe to run again: a prepared prefix is left as it is.
#
# The dialog templates are laid out in MS Sans Serif, which Wine does not put into a prefix: in
# its place Wine picks a wider face, and labels such as "Квартира" lose their last letter. The
# prefix gets Wine's own MS Sans Serif for code page 1251 (sserifer.fon, of the package
# fonts-wine, drawn to the widths of the Windows font) in its Fonts folder, registered under
# that name. cmake/wine-run does the same for every prefix it makes (--font).
#
# A prefix for another display resolution gets its user's LogPixels (HKCU\Control Panel\Desktop),
# as a user sets it. Above 96 dpi Wine then points MS Sans Serif at its file of 120-dpi strikes,
# which Wine does not ship for code page 1251, and the dialogs would fall back to a wider face;
# the prefix's MS Sans Serif is registered again, and the system takes its strike nearest to
# the size asked for, as Windows does with its own MS Sans Serif.
#
#   tools/prepare-prefix.sh WINEPREFIX
#   tools/prepare-prefix.sh --font WINEPREFIX   only the font; Wine's environment already set
#   tools/prepare-prefix.sh --dpi N WINEPREFIX  only the resolution (N dots per inch) and the
#                                               font; Wine's environment already set
set -euo pipefail

font_only=0
dpi=""
if [ "${1:-}" = "--font" ]; then font_only=1; shift; fi
if [ "${1:-}" = "--dpi" ]; then
  dpi=${2:-}
  case "$dpi" in ""|*[!0-9]*) echo "usage: prepare-prefix.sh --dpi N WINEPREFIX" >&2; exit 2 ;; esac
  shift 2
fi
[ $# -eq 1 ] && [ -n "$1" ] || { echo "usage: prepare-prefix.sh [--font | --dpi N] WINEPREFIX" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "$1")
shared="Common Files/Microsoft Shared/DAO"
font_source=${TARVIK_WINE_FONTS:-/usr/share/wine/fonts}/sserifer.fon
font_file="$prefix/drive_c/windows/Fonts/sserifer.fon"
font_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'

has_font() { [ -f "$font_file" ] && cmp -s "$font_source" "$font_file"; }

# Copies the font into the prefix and registers it; $@ runs a Wine program in the prefix.
install_font() {
  if [ ! -f "$font_source" ]; then
    echo "prepare-prefix: $font_source is missing; it comes with the package fonts-wine" \
         "(tools/setup-debian.sh installs it)" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$font_file")"
  cp -f "$font_source" "$font_file"
  "$@" reg add "$font_key" /v "MS Sans Serif" /d sserifer.fon /f >/dev/null
}

if [ $font_only -eq 1 ]; then
  # The loader wine-run chose for the prefix (the plain `wine` would take the 32-bit one).
  has_font || install_font "${WINELOADER:-wine}"
  exit 0
fi

if [ -n "$dpi" ]; then
  loader=${WINELOADER:-wine}
  "$loader" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  wineserver -w
  # The next start is the one at which Wine rewrites its font entries for the new resolution.
  "$loader" reg query 'HKCU\Control Panel\Desktop' /v LogPixels >/dev/null
  wineserver -w
  install_font "$loader"
  wineserver -w
  touch "$prefix/.tarvik-dpi-$dpi"
  exit 0
fi

# The usual layout of a prepared prefix: nothing to ask Wine.
if [ -f "$prefix/system.reg" ] && [ -d "$prefix/drive_c/Program Files/$shared" ] && has_font; then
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

# A prefix made before the font was part of the preparation gets it now.
has_font || install_font run
