#!/usr/bin/env bash
# Builds the main window's benchmark for both Windows builds, i686 (32-bit) and x64, and runs
# each under Wine over generated city tables of 1M and 5M rows (made once in the build tree),
# printing the figures of the two builds one after the other for each table and, at the end,
# Enter to painted hits of each search side by side; then the same steps on bare windows with
# none of the program's code (platform_steps), the platform's own share. It runs on a display
# of its own and ends that display and the prefixes' Wine servers when it is done, whatever
# happens.
#
#   tools/bench/ui/run.sh [--no-whole-table] [--arch i686|x64]... [--repeats N]
#                         [--before EXE] [ROWS...]       default: both builds, 1000000 5000000
#
# --no-whole-table leaves out the whole-table commands. --arch picks a build (give it twice
# for both). Where this machine runs no 32-bit program, the i686 build is left out with a line
# saying why. A table a build cannot open (too large for a 32-bit address space) is reported
# and the run goes on; the status is then 1.
#
# --repeats gives each figure's number of runs (the benchmark's own default: 3); the figures are
# their medians. --before names a window_bench.exe built elsewhere (an earlier commit's x64
# build): it is run on the same tables in the same prefix, in turn with the x64 build, and shown
# beside it as "before" at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$root"
. tools/lib/harness.sh
host=build/bench-host
options=()
rows=()
arches=()
repeats=()
before=
while [ $# -gt 0 ]; do
  case $1 in
    --no-whole-table) options+=("$1") ;;
    --arch)
      case ${2:-} in
        i686 | x64) arches+=("$2"); shift ;;
        *) echo "run.sh: --arch takes i686 or x64" >&2; exit 2 ;;
      esac ;;
    --repeats)
      case ${2:-} in
        "" | *[!0-9]*) echo "run.sh: --repeats takes a number" >&2; exit 2 ;;
        *) repeats=("$2"); shift ;;
      esac ;;
    --before)
      [ -f "${2:-}" ] || { echo "run.sh: --before takes a window_bench.exe" >&2; exit 2; }
      before=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift ;;
    *[!0-9]* | "")
      echo "usage: run.sh [--no-whole-table] [--arch i686|x64]... [--repeats N] [--before EXE] [ROWS...]" >&2
      exit 2 ;;
    *) rows+=("$1") ;;
  esac
  shift
done
[ ${#rows[@]} -gt 0 ] || rows=(1000000 5000000)
[ ${#arches[@]} -gt 0 ] || arches=(i686 x64)
[ -z "$before" ] || [[ " ${arches[*]} " == *" x64 "* ]] || arches+=(x64)

# The build tree and toolchain of each build.
tree() { case $1 in i686) echo build/bench-win ;; x64) echo build/bench-win64 ;; esac; }
toolchain() { case $1 in i686) echo mingw-i686.cmake ;; x64) echo mingw-x86_64.cmake ;; esac; }
label() { case $1 in i686) echo "i686 (32-bit)" ;; x64) echo "x64 (64-bit)" ;; before) echo "x64 before" ;; esac; }

# A machine without 32-bit code leaves the i686 build out; a broken 32-bit loader does too,
# and is a fault (status 1).
runnable=()
failed=0
for arch in "${arches[@]}"; do
  if [ "$arch" = i686 ]; then
    status=0
    why=$(wine32_probe 2>&1) || status=$?
    case $status in
      0) ;;
      77) echo "run.sh: the i686 build is left out: $why"; continue ;;
      *) echo "run.sh: the i686 build is left out, a fault of the set-up: $why" >&2
         failed=1; continue ;;
    esac
  fi
  runnable+=("$arch")
done
[ ${#runnable[@]} -gt 0 ] || { echo "run.sh: no build to measure" >&2; exit 1; }

cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$host" --target gencity >/dev/null
for arch in "${runnable[@]}"; do
  cmake -S . -B "$(tree "$arch")" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$(toolchain "$arch")" >/dev/null
  cmake --build "$(tree "$arch")" --target window_bench platform_steps >/dev/null
done

# A display of our own, so that nothing else draws over the window being timed.
unset DISPLAY
display_start
for arch in "${runnable[@]}"; do prefix_end_at_exit "$root/$(tree "$arch")/wineprefix"; done
results=$(mktemp -d)
at_exit rm -rf "$results"

for n in "${rows[@]}"; do
  # One set of tables for both builds.
  dir="build/bench-win/bench-tables/$n"
  if [ ! -f "$dir/phones.dbf" ]; then
    mkdir -p "$dir"
    "$host/tools/gencity/gencity" --rows "$n" --seed 2007 --out "$dir" >/dev/null
  fi
  runs=()
  for arch in "${runnable[@]}"; do
    runs+=("$arch")
    # The earlier build right after the x64 one, so that the two see the machine alike.
    [ "$arch" != x64 ] || [ -z "$before" ] || runs+=(before)
  done
  for run in "${runs[@]}"; do
    if [ "$run" = before ]; then
      exe=$before what="before: $before" prefix="$root/$(tree x64)/wineprefix"
    else
      exe=$(tree "$run")/tools/bench/ui/window_bench.exe what=$(label "$run")
      prefix="$root/$(tree "$run")/wineprefix"
    fi
    echo "== $what, $n rows"
    status=0
    TARVIK_WINEPREFIX="$prefix" cmake/wine-run "$exe" \
      "Z:$(cd "$dir" && pwd | tr / '\\\\')" ${repeats[@]+"${repeats[@]}"} ${options[@]+"${options[@]}"} \
      2>&1 | tee "$results/$n.$run" || status=$?
    if [ $status -ne 0 ]; then
      echo "run.sh: the $what benchmark on $n rows ended with status $status"
      failed=1
    fi
  done
done
# The platform's own cost of the same steps on bare windows, once per build.
for arch in "${runnable[@]}"; do
  echo "== the platform's steps on bare windows, $(label "$arch")"
  TARVIK_WINEPREFIX="$root/$(tree "$arch")/wineprefix" cmake/wine-run \
    "$(tree "$arch")/tools/bench/ui/platform_steps.exe" ${repeats[@]+"${repeats[@]}"} \
    2>&1 | tee "$results/platform.$arch" || failed=1
done
[ -z "$before" ] || runnable+=(before)

# Enter to the painted first page of hits, each search, the builds side by side.
echo
echo "== Enter to painted hits (window, ms): the builds side by side"
printf '%-10s %-12s' rows search
for arch in "${runnable[@]}"; do printf ' %15s' "$(label "$arch")"; done
echo
for n in "${rows[@]}"; do
  for search in street telephone name "all rows" "no hits"; do
    printf '%-10s %-12s' "$n" "$search"
    for arch in "${runnable[@]}"; do
      # The search's row: its name, the hits, then the window's milliseconds.
      ms=$(awk -v s="$search" 'index($0, s " ") == 1 {
             rest = substr($0, length(s) + 1); split(rest, f, " "); print f[2]; exit }' \
             "$results/$n.$arch" 2>/dev/null)
      printf ' %15s' "${ms:-did not open}"
    done
    echo
  done
done

# The steps of each search, each build's lines one under the other.
echo
echo "== The steps of a search (ms, medians), each build"
for n in "${rows[@]}"; do
  for run in "${runnable[@]}"; do
    [ -f "$results/$n.$run" ] || continue
    echo "-- $n rows, $(label "$run")"
    grep -E '^(steps|step|trace|paint) ' "$results/$n.$run" || echo "(no steps)"
  done
done
for arch in "${runnable[@]}"; do
  [ -f "$results/platform.$arch" ] || continue
  echo "-- the platform alone, $(label "$arch")"
  grep -E '^platform' "$results/platform.$arch" || echo "(no figures)"
done
exit $failed
