#!/usr/bin/env bash
# Builds the main window's benchmark and runs it under Wine over generated city tables of 1M and
# 5M rows (made once in the build tree), printing its figures. It runs on a display of its own
# and ends that display and the prefix's Wine server when it is done, whatever happens.
#
#   tools/bench/ui/run.sh [--no-whole-table] [ROWS...]     default: 1000000 5000000
#
# --no-whole-table leaves out the whole-table commands.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
host=build/bench-host
win=build/bench-win
options=()
rows=()
for arg in "$@"; do
  case $arg in
    --no-whole-table) options+=("$arg") ;;
    *[!0-9]* | "") echo "usage: run.sh [--no-whole-table] [ROWS...]" >&2; exit 2 ;;
    *) rows+=("$arg") ;;
  esac
done
[ ${#rows[@]} -gt 0 ] || rows=(1000000 5000000)

cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" --target gencity >/dev/null
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$win" --target window_bench >/dev/null

export TARVIK_WINEPREFIX="$root/$win/wineprefix"
# A display of our own, so that nothing else draws over the window being timed.
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  WINEPREFIX="$TARVIK_WINEPREFIX" wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
read -r num < "$fifo"; rm -f "$fifo"
export DISPLAY=":$num"

for n in "${rows[@]}"; do
  dir="$win/bench-tables/$n"
  if [ ! -f "$dir/phones.dbf" ]; then
    mkdir -p "$dir"
    "$host/tools/gencity/gencity" --rows "$n" --seed 2007 --out "$dir" >/dev/null
  fi
  cmake/wine-run "$win/tools/bench/ui/window_bench.exe" \
    "Z:$(cd "$dir" && pwd | tr / '\\\\')" ${options[@]+"${options[@]}"}
done
