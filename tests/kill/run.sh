#!/usr/bin/env bash
# The kill test: a writer that edits rows spanning the file's pages (one
# Update at a time and eight rows to a transaction) is killed (SIGKILL) at a
# random moment, again and again; after each kill the checker opens the
# table, which applies the journal the kill left, and counts torn and lost
# rows. Not part of the default test run.
#
#   tests/kill/run.sh [KILLS]      (default 200)
#
# Runs the native writer on tmpfs (/dev/shm), and the Windows writer under
# Wine on tmpfs and on the disk: the 32-bit one where 32-bit code runs (else a
# line says why it is left out), and the 64-bit one too when build/windows64
# exists. Needs build/host and build/windows (tools/test builds both). The
# checker is always the native program, so a journal that the Windows writer
# leaves is put back by the native engine. Exits 1 when any row was torn or
# lost. However it ends, the writer is killed and the test folders removed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tools/lib/harness.sh"
kills=${1:-200}
cmake --build "$root/build/host" --target kill_writer >/dev/null
cmake --build "$root/build/windows" --target kill_writer >/dev/null
# Copies, so that a build during the run cannot swap the programs under it.
bin=$(mktemp -d)
at_exit rm -rf "$bin"
cp "$root/build/host/tests/kill/kill_writer" "$root/build/windows/tests/kill/kill_writer.exe" "$bin/"
x64=false
if [ -f "$root/build/windows64/CMakeCache.txt" ]; then
  cmake --build "$root/build/windows64" --target kill_writer >/dev/null
  cp "$root/build/windows64/tests/kill/kill_writer.exe" "$bin/kill_writer64.exe"
  x64=true
fi
checker="$bin/kill_writer"
# wine-run finds its prefix from the program's build tree.
export TARVIK_WINEPREFIX="$root/build/windows/wineprefix"

# The writer has said that it writes, or has ended.
writing() { [ -f "$dir/ready" ] || ! kill -0 "$pid" 2>/dev/null; }

run() {  # name folder writer-command...
  local name=$1 dir=$2
  shift 2
  rm -rf "$dir" && mkdir -p "$dir"
  at_exit rm -rf "$dir"
  "$checker" init "$dir"
  local bad=0 journals=0 i pid ended
  for ((i = 1; i <= kills; i++)); do
    rm -f "$dir/ready"
    child_start "$@" write "$(native_or_wine_path "$dir")" "$i" >/dev/null 2>&1
    pid=$child
    if ! wait_for -s 0.01 60 writing; then
      echo "$name kill $i: the writer did not start writing within a minute" >&2
      exit 1
    elif [ ! -f "$dir/ready" ]; then
      ended=0
      child_end "$pid" || ended=$?
      echo "$name kill $i: the writer ended (status $ended) before it wrote" >&2
      exit 1
    fi
    # A random moment in the next quarter second.
    sleep "0.$(printf '%03d' $((RANDOM % 250)))"
    child_end "$pid" || true
    [ -e "$dir/phones.dbf-journal" ] && journals=$((journals + 1))
    # The checker, once the table is free: a killed Windows program's lock goes only when
    # its wineserver has seen it end, and until then the checker is refused as any other
    # program is.
    if ! result=$(retry_in_use 5 "$checker" check "$dir"); then
      bad=$((bad + 1))
      echo "$name kill $i: $result"
    fi
  done
  echo "$name: $kills kills, $journals left a journal, $bad with torn or lost rows; last check: $result"
  rm -rf "$dir"
  [ $bad -eq 0 ]
}

native_or_wine_path() { echo "$1"; }
status=0
run "native on tmpfs" "/dev/shm/tarvik-kill-$$" "$checker" || status=1

native_or_wine_path() { echo "Z:${1//\//\\}"; }
probe=0
why=$(wine32_probe 2>&1) || probe=$?
case $probe in
  0) run "Windows under Wine on tmpfs" "/dev/shm/tarvik-kill-wine-$$" "$root/cmake/wine-run" \
       "$bin/kill_writer.exe" || status=1
     run "Windows under Wine on disk" "$root/build/windows/kill-test" "$root/cmake/wine-run" \
       "$bin/kill_writer.exe" || status=1 ;;
  77) echo "The 32-bit Windows writer is left out: $why" ;;
  *) echo "The 32-bit Windows writer cannot run, a fault of the set-up: $why" >&2
     status=1 ;;
esac

if $x64; then
  export TARVIK_WINEPREFIX="$root/build/windows64/wineprefix"
  run "Windows x64 under Wine on tmpfs" "/dev/shm/tarvik-kill-wine64-$$" "$root/cmake/wine-run" \
    "$bin/kill_writer64.exe" || status=1
  run "Windows x64 under Wine on disk" "$root/build/windows64/kill-test" "$root/cmake/wine-run" \
    "$bin/kill_writer64.exe" || status=1
fi
exit $status
