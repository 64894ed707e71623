#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for a bounded time, starting from the seed corpus. Prints each target's
# executions and whether it found anything; a finding is kept as a crash-*
# file in the work folder and makes the script fail.
#
#   tests/fuzz/run.sh [SECONDS_PER_TARGET]   (default 60)
#
# TARVIK_FUZZ_BUILD names the build folder (default build/fuzz);
# TARVIK_FUZZ_TARGETS the targets to run (default all three).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build=${TARVIK_FUZZ_BUILD:-"$root/build/fuzz"}
work="$build/fuzz-work"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARVIK_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_table fuzz_condition fuzz_journal >/dev/null

status=0
for target in ${TARVIK_FUZZ_TARGETS:-fuzz_table fuzz_condition fuzz_journal}; do
  corpus="$work/$target/corpus"
  mkdir -p "$corpus" "$work/$target/artifacts"
  cp -n "$root/tests/fuzz/corpus/${target#fuzz_}"/* "$corpus/" 2>/dev/null || true
  log="$work/$target/log.txt"
  set +e
  "$build/tests/fuzz/$target" "$corpus" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$work/$target/artifacts/" -print_final_stats=1 >"$log" 2>&1
  rc=$?
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  findings=$(ls "$work/$target/artifacts" | wc -l)
  echo "$target: $execs executions in ${seconds}s, $findings findings (exit $rc), log $log"
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then status=1; fi
done
exit $status
