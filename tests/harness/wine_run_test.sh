#!/usr/bin/env bash
# cmake/wine-run's own logic, with stand-in loaders (so that it runs on any machine, in seconds):
#  - the 32-bit probe: a loader the kernel refuses to execute (a file with a broken ELF header
#    gives the same "Exec format error" as a 32-bit program on a kernel without 32-bit support)
#    makes a 32-bit program "not run" (exit 77) with the reason; a missing or failing loader is
#    a fault (exit 1), never a skip; a 64-bit program does not depend on the 32-bit loader;
#  - the lock: a run killed while it holds the prefix lock, whose child still has the lock's
#    descriptor, does not hold up the next run; nor does a run that ended on an error under the
#    lock; a display left by a dead run is replaced, and the display that wine-run starts does
#    not hold the lock.
#
#   wine_run_test.sh WINE_RUN
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: wine_run_test.sh WINE_RUN" >&2; exit 2; }
wine_run=$(realpath "$1")

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-wine-run.XXXXXX")
leftover=()
cleanup() {
  local status=$? pid
  for pid in "${leftover[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wine_run" --end "$work/prefix"
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A PE image header of the given machine (014c: x86, 8664: x64): all that wine-run reads.
pe() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, machine = sys.argv[1], int(sys.argv[2], 16)
head = bytearray(64)
head[0:2] = b'MZ'
struct.pack_into('<I', head, 60, 64)
open(path, 'wb').write(bytes(head) + b'PE\0\0' + struct.pack('<H', machine) + bytes(18))
PY
}
pe "$work/prog32.exe" 014c
pe "$work/prog64.exe" 8664

# Stand-in loaders. The broken one has an ELF header the kernel refuses.
printf '\177ELF\001\001\001\000not a program\000' >"$work/broken-loader"
chmod +x "$work/broken-loader"
cat >"$work/loader" <<EOF
#!/usr/bin/env bash
# Says what it was asked; "wineboot.exe -i" makes the prefix (slowly when WINEBOOT_SLEEP says).
case "\${1:-}" in
  --version) echo wine-8.0 ;;
  wineboot.exe) sleep "\${WINEBOOT_SLEEP:-0}"; mkdir -p "\$WINEPREFIX"
                printf 'WINE REGISTRY Version 2\n#arch=%s\n' "\$WINEARCH" >"\$WINEPREFIX/system.reg" ;;
  reg) [ -z "\${REG_FAILS:-}" ] || exit 1 ;;
  *) echo "ran \$* arch=\$WINEARCH display=\${DISPLAY:-none}" ;;
esac
EOF
chmod +x "$work/loader"
printf '#!/bin/sh\necho "broken install" >&2; exit 3\n' >"$work/failing-loader"
chmod +x "$work/failing-loader"
mkdir -p "$work/fonts"; echo font >"$work/fonts/sserifer.fon"
export TARVIK_WINE_FONTS="$work/fonts"
export TARVIK_WINEPREFIX="$work/prefix"

# run EXPECTED_STATUS TEXT_EXPECTED_IN_OUTPUT COMMAND...: within 30 s, or it hangs. Its output
# is shown and kept in $work/out.
run() {
  local want=$1 text=$2 status=0 out
  shift 2
  out=$(timeout 30 "$@" 2>&1) || status=$?
  if [ $status -eq 124 ]; then
    fail "hung: $*"
  elif [ $status -ne "$want" ]; then
    fail "$* ended with $status, not $want: $out"
  elif [[ "$out" != *"$text"* ]]; then
    fail "$* did not say '$text': $out"
  fi
  printf '%s\n' "$out" | tee "$work/out"
}

echo "== the 32-bit probe"
run 77 "Exec format error" env TARVIK_WINE32="$work/broken-loader" "$wine_run" --probe-32
run 77 "32-bit programs do not run on this machine" \
  env TARVIK_WINE32="$work/broken-loader" DISPLAY=:77 "$wine_run" "$work/prog32.exe"
[ ! -e "$work/prefix" ] || fail "a 32-bit program that cannot run made a prefix"
run 1 "is missing" env TARVIK_WINE32="$work/no-such-loader" "$wine_run" --probe-32
run 1 "broken install" env TARVIK_WINE32="$work/failing-loader" "$wine_run" --probe-32
run 0 "" env TARVIK_WINE32="$work/loader" "$wine_run" --probe-32
# The x64 program needs only the 64-bit loader.
run 0 "ran $work/prog64.exe one arch=win64" \
  env TARVIK_WINE32="$work/broken-loader" TARVIK_WINE64="$work/loader" DISPLAY=:77 \
  "$wine_run" "$work/prog64.exe" one
grep -q '^#arch=win64' "$work/prefix/system.reg" || fail "the x64 program's prefix is not win64"
# A prefix of one kind is not used for a program of the other.
run 2 "is win64" env TARVIK_WINE32="$work/loader" DISPLAY=:77 "$wine_run" "$work/prog32.exe"

echo "== a run that ended on an error under the lock"
rm -rf "$work/prefix"
run 1 "could not set up the Wine prefix" \
  env REG_FAILS=1 TARVIK_WINE64="$work/loader" DISPLAY=:77 "$wine_run" "$work/prog64.exe"
run 0 "ran $work/prog64.exe two" \
  env TARVIK_WINE64="$work/loader" DISPLAY=:77 "$wine_run" "$work/prog64.exe" two

echo "== a run killed while it makes the prefix"
rm -rf "$work/prefix"
WINEBOOT_SLEEP=60 TARVIK_WINE64="$work/loader" DISPLAY=:77 \
  setsid "$wine_run" "$work/prog64.exe" >/dev/null 2>&1 &
killed=$!
leftover+=("$killed")
for _ in $(seq 100); do
  pgrep -f "loader wineboot.exe" >/dev/null && break
  sleep 0.1
done
boot=$(pgrep -f "$work/loader wineboot.exe" | head -n 1 || true)
[ -n "$boot" ] || fail "the killed run did not get as far as making the prefix"
leftover+=("$boot")
kill -KILL "$killed"
wait "$killed" 2>/dev/null || true
# Its wineboot goes on (as a Wine server would), without the lock.
kill -0 "$boot" 2>/dev/null || fail "the killed run's wineboot ended with it"
run 0 "ran $work/prog64.exe three" \
  env TARVIK_WINE64="$work/loader" DISPLAY=:77 "$wine_run" "$work/prog64.exe" three

echo "== a lock and a display left by a dead run"
# The dead run wrote its name into the lock; what it started keeps the lock's descriptor.
{ (
  exec 9>>"$work/prefix.lock"
  flock 9
  echo "$BASHPID $(cut -d' ' -f22 /proc/$BASHPID/stat)" >"$work/prefix.lock"
  sleep 600 &
  echo $! >"$work/holder"
  kill -KILL $BASHPID
) || true; } 2>/dev/null
holder=$(cat "$work/holder")
leftover+=("$holder")
flock -n "$work/prefix.lock" true && fail "the stand-in for a dead run's child holds no lock"
dead=$(sh -c 'echo $$')
echo "99 $dead" >"$work/prefix.xvfb"
run 0 "took over the lock" env -u DISPLAY TARVIK_WINE64="$work/loader" "$wine_run" "$work/prog64.exe" four
out=$(cat "$work/out")
read -r num xvfb <"$work/prefix.xvfb" || true
[ "${xvfb:-$dead}" != "$dead" ] || fail "the dead run's display was kept"
[[ "$out" == *"display=:$num"* ]] || fail "the program did not get the new display :$num"
kill -0 "${xvfb:-0}" 2>/dev/null || fail "the new display is not running"
# Neither the old lock file nor the new one is open in the display.
if ls -l "/proc/$xvfb/fd" 2>/dev/null | grep -q 'prefix\.lock'; then
  fail "the display holds the prefix lock"
fi
flock -n "$work/prefix.lock" true || fail "the lock is still held after the run"
# The next run shares the display.
run 0 "display=:$num" env -u DISPLAY TARVIK_WINE64="$work/loader" "$wine_run" "$work/prog64.exe"

[ $failures -eq 0 ] || { echo "wine_run_test: $failures failed" >&2; exit 1; }
echo "wine_run_test: passed"
