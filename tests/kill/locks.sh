#!/usr/bin/env bash
# Locks that every process sees: while one program holds a table, every other program refuses it,
# on whichever side of Wine each of them runs. The holder is the kill test's writer (`kill_writer
# write`, which holds phones.dbf and edits it under its journal until it is killed); the ones that
# must be refused are the kill test's checker (`kill_writer check`, which would otherwise open the
# table and put back the writer's live journal) and, natively, tarvik-dbfdump (a reader).
#
#   tests/kill/locks.sh [TREE]      TREE: windows (the default) or windows64
#
# Pairs: native holder, Windows programs under Wine refused; Windows holder under Wine, native
# programs refused, a Windows program in a second Wine prefix (another wineserver) refused, and
# one in the same prefix refused. After each holder is killed, the checker opens the table. Needs
# build/host and build/TREE (the second prefix is made there on the first run), so it runs
# outside the default test run. Exits 1 when any program was let in. However it ends, the
# holder is killed and the table's folder removed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tools/lib/harness.sh"
tree=${1:-windows}
cmake --build "$root/build/host" --target kill_writer tarvik_dbfdump >/dev/null
cmake --build "$root/build/$tree" --target kill_writer >/dev/null
native="$root/build/host/tests/kill/kill_writer"
dump="$root/build/host/tools/dbfdump/tarvik-dbfdump"
exe="$root/build/$tree/tests/kill/kill_writer.exe"
wine_run="$root/cmake/wine-run"
prefix_a="$root/build/$tree/wineprefix"
prefix_b="$root/build/$tree/wineprefix-second"
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-locks.XXXXXX")
at_exit rm -rf "$dir"
holder=""
wine_dir="Z:${dir//\//\\}"
status=0

# A Windows program under Wine in prefix A or B: env and wine-run exec, so that a holder's
# process id is the Windows program's own.
in_a=(env TARVIK_WINEPREFIX="$prefix_a" "$wine_run")
in_b=(env TARVIK_WINEPREFIX="$prefix_b" "$wine_run")

hold() {  # name command...: starts the holder and waits until it writes
  local name=$1
  shift
  rm -f "$dir/ready"
  child_start "$@" >/dev/null 2>&1
  holder=$child
  wait_for 60 test -f "$dir/ready" || { echo "$name: the holder never started" >&2; exit 1; }
  sleep 0.2
}

release() {
  child_end "$holder" || true
  holder=""
}

refused() {  # what command...: the command must fail, saying that the file is in use
  local what=$1 said
  shift
  if said=$("$@" 2>&1); then
    echo "FAIL: $what opened a table that another program holds: $said"
    status=1
    return
  fi
  if says_in_use "$said"; then
    echo "ok: $what refused: the file is in use"
    return
  fi
  # The Windows programs speak Windows-1251, the native ones UTF-8.
  printf '%s' "$said" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 ||
    said=$(printf '%s' "$said" | iconv -f CP1251 -t UTF-8)
  echo "FAIL: $what failed for another reason: $said"
  status=1
}

checked() {  # what command...: after the holder's end the table opens whole (a killed Windows
  local what=$1 said  # program's locks go once its wineserver has seen it end)
  shift
  if said=$(retry_in_use 5 "$@"); then
    echo "ok: $what: $said"
  else
    echo "FAIL: $what: $said"
    status=1
  fi
}

"$native" init "$dir"
# A second prefix: another wineserver, which shares no state with the first.
"${in_b[@]}" "$exe" check "$wine_dir" >/dev/null

hold "native holder" "$native" write "$dir" 1
refused "Windows checker under Wine" "${in_a[@]}" "$exe" check "$wine_dir"
refused "Windows checker in a second prefix" "${in_b[@]}" "$exe" check "$wine_dir"
refused "native checker" "$native" check "$dir"
release
checked "after the native holder" "$native" check "$dir"

hold "Windows holder" "${in_a[@]}" "$exe" write "$wine_dir" 2
refused "native checker" "$native" check "$dir"
refused "native tarvik-dbfdump" "$dump" "$dir/phones.dbf"
refused "Windows checker in a second prefix" "${in_b[@]}" "$exe" check "$wine_dir"
refused "Windows checker in the same prefix" "${in_a[@]}" "$exe" check "$wine_dir"
release
checked "after the Windows holder" "$native" check "$dir"
exit $status
