#!/usr/bin/env bash
# Builds the main window's benchmark and runs it under Wine over generated city tables of 1M and
# 5M rows (made once in the build tree), printing its figures.
#
#   tools/bench/ui/run.sh [ROWS...]     default: 1000000 5000000
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
host=build/bench-host
win=build/bench-win
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=(1000000 5000000)

cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" --target gencity >/dev/null
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$win" --target window_bench >/dev/null

for n in "${rows[@]}"; do
  dir="$win/bench-tables/$n"
  if [ ! -f "$dir/phones.dbf" ]; then
    mkdir -p "$dir"
    "$host/tools/gencity/gencity" --rows "$n" --seed 2007 --out "$dir" >/dev/null
  fi
  cmake/wine-run "$win/tools/bench/ui/window_bench.exe" "Z:$(cd "$dir" && pwd | tr / '\\\\')"
done
