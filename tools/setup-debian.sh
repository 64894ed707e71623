#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarvik need, on Debian 12.
# Idempotent: packages already present are left alone, and apt is not touched at all when
# nothing is missing. Runs apt through sudo unless it is run as root.
set -euo pipefail

want=(
  cmake ninja-build g++ googletest
  # Both Windows builds: 32-bit (i686) and x64.
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  # Wine's 32-bit loader (runs where the kernel runs 32-bit code) and its 64-bit one.
  wine wine32:i386 wine64 fonts-wine
  xvfb xauth x11-utils xdotool imagemagick
  # The release's Windows Installer packages: wixl builds them, msibuild and msiinfo finish and
  # read them.
  wixl msitools
  locales python3 ca-certificates
  # The fuzz targets (clang, libFuzzer).
  clang libclang-rt-14-dev
  # Other programs' DBF code that the interop tests and the benchmarks compare with.
  gdal-bin sqlite3 python3-dbfread
  libreoffice-calc-nogui libreoffice-base-drivers
)

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node may come from another packager than Debian; only ask for it when absent.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

# Wine shows the program in code page 1251 only under a Russian locale.
need_locale=0
locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' || need_locale=1

# The mingw posix thread model is what lets std::thread and friends link.
need_posix=0
for tool in {i686,x86_64}-w64-mingw32-{gcc,g++}; do
  if [ -e /usr/bin/$tool-posix ]; then
    current=$(update-alternatives --query $tool 2>/dev/null | sed -n 's/^Value: //p')
    [ "$current" = "/usr/bin/$tool-posix" ] || need_posix=1
  fi
done

[ ${#missing[@]} -gt 0 ] || [ $need_locale -eq 1 ] || [ $need_posix -eq 1 ] || exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || {
    echo "setup-debian: run this as root (there is no sudo) to install: ${missing[*]:-}" \
         "$([ $need_locale -eq 1 ] && echo 'the ru_RU.UTF-8 locale')" >&2
    exit 1
  }
  sudo="sudo"
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-debian: installing ${missing[*]}" >&2
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ $need_locale -eq 1 ]; then
  if ! grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
fi

for tool in {i686,x86_64}-w64-mingw32-{gcc,g++}; do
  if [ -e /usr/bin/$tool-posix ]; then
    $sudo update-alternatives --set $tool /usr/bin/$tool-posix >/dev/null
  fi
done
