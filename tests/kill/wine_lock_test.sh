#!/usr/bin/env bash
# A Windows program under Wine and a native program keep each other out of a table: the native
# one's POSIX record lock (Python's lockf) makes the Windows kill test checker refuse the table
# as in use, and while the Windows kill test writer holds it (its exclusive open, which Wine
# turns into a record lock) the native program cannot lock it. The Windows tree's test run runs
# it; tests/kill/locks.sh does the same with the engine's native programs and a second prefix.
#
#   wine_lock_test.sh WINE-RUN KILL_WRITER.EXE
set -euo pipefail
wine_run=$1
exe=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-wine-lock.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
wine_dir="Z:${dir//\//\\}"
in_use=$(printf '%s' "уже используется" | iconv -f UTF-8 -t CP1251)
fail() { echo "FAIL: $*"; exit 1; }

wait_for() {  # file: waits up to 60 s for it to appear
  local waited=0
  until [ -f "$1" ]; do
    sleep 0.05
    waited=$((waited + 1))
    [ $waited -le 1200 ] || fail "$(basename "$1") never appeared"
  done
}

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

lock hold &
pids+=($!)
wait_for "$dir/held"
if said=$("$wine_run" "$exe" check "$wine_dir" 2>&1); then
  fail "the Windows checker opened a table that a native lock holds: $said"
fi
[[ $said == *"$in_use"* ]] || fail "the Windows checker failed for another reason: $said"
echo "ok: a native record lock keeps the Windows checker out"
kill -KILL "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true

"$wine_run" "$exe" write "$wine_dir" 1 >/dev/null 2>&1 &
pids+=($!)
wait_for "$dir/ready"
if said=$(lock try 2>&1); then fail "a native lock was had on a table the Windows writer holds"; fi
echo "ok: the Windows writer keeps a native record lock out ($said)"
kill -KILL "${pids[1]}"
wait "${pids[1]}" 2>/dev/null || true

# Its wineserver lets go of the killed writer's lock once it has seen it end.
tries=0
until said=$("$wine_run" "$exe" check "$wine_dir" 2>&1); do
  tries=$((tries + 1))
  [[ $said == *"$in_use"* ]] && [ $tries -le 100 ] || fail "after the writer: $said"
  sleep 0.05
done
echo "ok: after the writer: $said"
