#!/usr/bin/env bash
# A Windows program under Wine and a native program keep each other out of a table: the native
# one's POSIX record lock (Python's lockf) makes the Windows kill test checker refuse the table
# as in use, and while the Windows kill test writer holds it (its exclusive open, which Wine
# turns into a record lock) the native program cannot lock it. The Windows tree's test run runs
# it; tests/kill/locks.sh does the same with the engine's native programs and a second prefix.
#
#   wine_lock_test.sh WINE-RUN KILL_WRITER.EXE
#
# However it ends, the programs it started are killed and the table's folder removed.
set -euo pipefail
. "$(dirname "$0")/../../tools/lib/harness.sh"
wine_run=$1
exe=$2
# A 32-bit writer is not tried where 32-bit code does not run: the test is then not run (77).
if [ "$(pe_kind "$exe")" = win32 ]; then wine32_probe || exit $?; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-wine-lock.XXXXXX")
at_exit rm -rf "$dir"
wine_dir="Z:${dir//\//\\}"
fail() { echo "FAIL: $*"; exit 1; }
appears() { wait_for 60 test -f "$1" || fail "$(basename "$1") never appeared"; }

lock() {  # mode (hold|try): takes a write lock on the table natively; hold keeps it until killed
  # (exec: a holder started in the background is the process that holds)
  exec /usr/bin/python3 - "$dir/phones.dbf" "$1" <<'EOF'
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
try:
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 0, 0)
except OSError as e:
    sys.exit('refused: %s' % e.strerror)
if sys.argv[2] == 'hold':
    open(os.path.join(os.path.dirname(sys.argv[1]), 'held'), 'w').close()
    time.sleep(300)
EOF
}

"$wine_run" "$exe" init "$wine_dir" || fail "init"

child_start lock hold
appears "$dir/held"
if said=$("$wine_run" "$exe" check "$wine_dir" 2>&1); then
  fail "the Windows checker opened a table that a native lock holds: $said"
fi
says_in_use "$said" || fail "the Windows checker failed for another reason: $said"
echo "ok: a native record lock keeps the Windows checker out"
child_end "$child" || true

child_start "$wine_run" "$exe" write "$wine_dir" 1 >/dev/null 2>&1
appears "$dir/ready"
if said=$(lock try 2>&1); then fail "a native lock was had on a table the Windows writer holds"; fi
echo "ok: the Windows writer keeps a native record lock out ($said)"
child_end "$child" || true

# Its wineserver lets go of the killed writer's lock once it has seen it end.
said=$(retry_in_use 5 "$wine_run" "$exe" check "$wine_dir") || fail "after the writer: $said"
echo "ok: after the writer: $said"
