#!/usr/bin/env bash
# The scripts' harness (tools/lib/harness.sh) and cmake/wine-run on it, with stand-in loaders
# (so that it runs on any machine, in seconds):
#  - the 32-bit probe: a loader the kernel refuses to execute (a file with a broken ELF header
#    gives the same "Exec format error" as a 32-bit program on a kernel without 32-bit support)
#    makes a 32-bit program "not run" (exit 77) with the reason; a missing or failing loader is
#    a fault (exit 1), never a skip; a 64-bit program does not depend on the 32-bit loader;
#  - the lock: a run killed while it holds the prefix lock, whose child still has the lock's
#    descriptor, does not hold up the next run; nor does a run that ended on an error under the
#    lock; a display left by a dead run is replaced, and the display that wine-run starts does
#    not hold the lock;
#  - the prefix of a program in a build tree, and a prefix's end, which ends its display but
#    no other process that its record names;
#  - the kind of a PE image, and a program of another machine refused;
#  - a private display, stopped however the script ends, and the script's own cleanup: the
#    last registered first, its children killed, its exit status kept;
#  - waiting until something is ready, and retrying while a file is in use.
#
#   wine_run_test.sh WINE_RUN HARNESS_LIB
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: wine_run_test.sh WINE_RUN HARNESS_LIB" >&2; exit 2; }
wine_run=$(realpath "$1")
lib=$(realpath "$2")
. "$lib"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-wine-run.XXXXXX")
leftover=()
cleanup() {
  local status=$? pid
  for pid in "${leftover[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wine_run" --end "$work/prefix"
  "$wine_run" --end "$work/tree/wineprefix"
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The headers of a PE image of the given machine (014c: x86, 8664: x64) and optional header
# (10b: PE32, 20b: PE32+): all that is read of a program before it starts.
pe() {
  python3 - "$@" <<'PY'
import struct, sys
path, machine, magic = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3], 16)
head = bytearray(64)
head[0:2] = b'MZ'
struct.pack_into('<I', head, 60, 64)
open(path, 'wb').write(bytes(head) + b'PE\0\0' + struct.pack('<H', machine) + bytes(18) +
                       struct.pack('<H', magic) + bytes(110))
PY
}
pe "$work/prog32.exe" 014c 10b
pe "$work/prog64.exe" 8664 20b
pe "$work/arm64.exe" aa64 20b
pe "$work/x86-wide.exe" 014c 20b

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

# with_lib SCRIPT [ARGS...]: SCRIPT run by bash with the harness sourced, ARGS as $1...
export HARNESS="$lib"
with_lib="$work/with-lib"
printf '#!/usr/bin/env bash\nset -euo pipefail\n. "$HARNESS"\nscript=$1\nshift\neval "$script"\n' \
  >"$with_lib"
chmod +x "$with_lib"
alive() { kill -0 "$1" 2>/dev/null; }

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
# This run's stand-in only: another run of this test may be making its own prefix.
booting() { boot=$(pgrep -f "$work/loader wineboot.exe" | head -n 1); [ -n "$boot" ]; }
boot=""
wait_for 20 booting || true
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

echo "== the end of a prefix"
run 0 "" "$wine_run" --end "$work/prefix"
wait_gone() { for _ in $(seq 50); do alive "$1" || return 0; sleep 0.1; done; return 1; }
wait_gone "$xvfb" || fail "the prefix's display outlived its end"
# A record whose process is no display (its id taken again) ends nothing.
sleep 600 &
other=$!
leftover+=("$other")
echo "99 $other" >"$work/prefix.xvfb"
run 0 "" "$wine_run" --end "$work/prefix"
alive "$other" || fail "the end of a prefix killed a process that is not its display"

echo "== the prefix of a program in a build tree"
mkdir -p "$work/tree/tests/app"
touch "$work/tree/CMakeCache.txt"
cp "$work/prog64.exe" "$work/tree/tests/app/"
run 0 "ran $work/tree/tests/app/prog64.exe" env -u TARVIK_WINEPREFIX TARVIK_WINE64="$work/loader" \
  DISPLAY=:77 "$wine_run" "$work/tree/tests/app/prog64.exe"
[ -f "$work/tree/wineprefix/.tarvik-ready" ] || fail "the program's prefix is not the build tree's"
[ -f "$work/tree/wineprefix/drive_c/windows/Fonts/sserifer.fon" ] || fail "the new prefix has no font"

echo "== the kind of a PE image"
run 0 win32 "$with_lib" 'pe_kind "$1"' "$work/prog32.exe"
run 0 win64 "$with_lib" 'pe_kind "$1"' "$work/prog64.exe"
run 1 "machine 0xAA64" "$with_lib" 'pe_kind "$1"' "$work/arm64.exe"
run 1 "neither x86 (PE32) nor x64" "$with_lib" 'pe_kind "$1"' "$work/x86-wide.exe"
# No PE image: nothing said (Wine's own programs are named, not given as files).
run 2 "" "$with_lib" 'pe_kind "$1"' "$work/loader"
[ -z "$(cat "$work/out")" ] || fail "pe_kind said something of a file that is no PE image"
run 2 "" "$with_lib" 'pe_kind "$1"' "$work/no-such.exe"
run 1 "machine 0xAA64" env TARVIK_WINE64="$work/loader" DISPLAY=:77 "$wine_run" "$work/arm64.exe"

echo "== a display of its own and the script's cleanup"
run 0 ":77 none" env DISPLAY=:77 bash -c '. "$HARNESS"; display_start; echo "$DISPLAY ${_display_pid:-none}"'
run 3 "answers" env -u DISPLAY \
  bash -c '. "$HARNESS"; display_start; echo "$_display_pid" >"$1"; xdpyinfo >/dev/null && echo answers; exit 3' \
  _ "$work/display-pid"
alive "$(cat "$work/display-pid")" && fail "the display outlived the script that started it"
# Stopped by TERM: its display and its child go with it.
env -u DISPLAY bash -c '. "$HARNESS"; display_start; child_start sleep 600
  echo "$_display_pid $child" >"$1.part"; mv "$1.part" "$1"; wait "$child"' _ "$work/pids" &
script=$!
leftover+=("$script")
for _ in $(seq 100); do [ -f "$work/pids" ] && break; sleep 0.1; done
read -r display child <"$work/pids" || fail "the script did not start its display"
kill -TERM "$script"
status=0
wait "$script" || status=$?
[ $status -eq 143 ] || fail "a script stopped by TERM ended with $status, not 143"
alive "${display:-0}" && fail "the display outlived the script stopped by TERM"
alive "${child:-0}" && fail "the child outlived the script stopped by TERM"
run 5 $'two\none' "$with_lib" 'at_exit echo one; at_exit echo two; exit 5'
run 0 "" "$with_lib" 'child_start sleep 0.2; child_end "$child" 5'
run 137 "" "$with_lib" 'child_start sleep 600; child_end "$child" 1'

echo "== waiting and retrying"
run 0 "" "$with_lib" '(sleep 0.3; touch "$1") & wait_for 10 test -f "$1"' "$work/ready"
start=$SECONDS
run 1 "" "$with_lib" 'wait_for -s 0.2 1 false'
[ $((SECONDS - start)) -lt 10 ] || fail "wait_for 1 took $((SECONDS - start)) s"
# A stand-in program that is refused as in use (in Windows-1251, as the Windows programs say
# it) until its third run, then opens the table.
cat >"$work/opener" <<'EOF'
#!/usr/bin/env bash
runs=$(($(cat "$1" 2>/dev/null || echo 0) + 1))
echo $runs >"$1"
if [ $runs -lt "$2" ]; then
  printf '%s\n' "$3" | iconv -f UTF-8 -t "$4"
  exit 1
fi
echo opened
EOF
chmod +x "$work/opener"
busy="Таблица уже используется другой программой"
run 0 opened "$with_lib" 'retry_in_use 10 "$@"' "$work/opener" "$work/runs1" 3 "$busy" CP1251
[ "$(cat "$work/runs1")" = 3 ] || fail "retry_in_use ran a program refused twice $(cat "$work/runs1") times"
run 0 opened "$with_lib" 'retry_in_use 10 "$@"' "$work/opener" "$work/runs2" 2 "$busy" UTF-8
run 1 "нет такой таблицы" \
  "$with_lib" 'retry_in_use 10 "$@"' "$work/opener" "$work/runs3" 9 "нет такой таблицы" UTF-8
[ "$(cat "$work/runs3")" = 1 ] || fail "retry_in_use ran again a program that failed for another reason"
run 1 "уже используется" "$with_lib" 'retry_in_use 1 "$@"' "$work/opener" "$work/runs4" 1000 "$busy" UTF-8

[ $failures -eq 0 ] || { echo "wine_run_test: $failures failed" >&2; exit 1; }
echo "wine_run_test: passed"
