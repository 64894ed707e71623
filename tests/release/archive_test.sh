#!/usr/bin/env bash
# The release archive as a Windows user gets it: tools/package writes it from the Windows tree;
# it is unpacked into Program Files of a new Wine prefix that tools/prepare-prefix.sh prepared
# as an installer of the engine files would; there the version resource is checked, the
# administrator password is set with tarvik-passwd.exe, tarvik-dbfdump.exe reads a table, the
# program starts with no box, and the settings' DECRYPT refuses a wrong password and takes the
# right one.
#
#   archive_test.sh WINDOWS_TREE RELEASE_DRIVER.exe VERSION
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: archive_test.sh WINDOWS_TREE RELEASE_DRIVER.exe VERSION" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(cd "$1" && pwd)
driver=$2
version=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-archive.XXXXXX")
prefix="$work/prefix"
prog=""
cleanup() {
  status=$?
  [ -n "$prog" ] && kill "$prog" 2>/dev/null || true
  "$root/cmake/wine-run" --end "$prefix"
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
step() { echo "== $*"; }

step "package"
"$root/tools/package" --no-build --tree "$tree" --out "$work/dist"
# The archive is named for the program's kind: win64 for an x64 tarvik.exe (PE32+), win32 else.
exe="$tree/app/tarvik.exe"
kind=$("$root/tools/check-exe" --kind "$exe")
if [ "$kind" = win64 ]; then bits=64; else bits=32; fi
# A 32-bit program is not tried where 32-bit code does not run: the test is then not run (77).
if [ $kind = win32 ]; then "$root/cmake/wine-run" --probe-32 || exit $?; fi
zip="$work/dist/tarvik-$version-$kind.zip"
[ -f "$zip" ] || { echo "archive_test: no $zip" >&2; exit 1; }

step "prepare a clean prefix"
# Of the program's kind: a 64-bit program runs in a win64 prefix.
TARVIK_WINEARCH=$kind "$root/tools/prepare-prefix.sh" "$prefix"
export TARVIK_WINEPREFIX="$prefix"
run() { "$root/cmake/wine-run" "$@"; }

step "unpack into Program Files"
programs="$prefix/drive_c/Program Files"
[ -d "$programs" ] || { echo "archive_test: the prefix has no $programs" >&2; exit 1; }
python3 -m zipfile -e "$zip" "$programs"
app="$programs/tarvik"
win='C:\Program Files\tarvik'
for f in tarvik.exe tarvik-passwd.exe tarvik-dbfdump.exe ПРОЧТИ.txt LICENSE.txt DLL/MSJET35.DLL DLL/DAO350.DLL; do
  [ -f "$app/$f" ] || { echo "archive_test: the archive lacks tarvik/$f" >&2; exit 1; }
done
# The guide is Windows-1251 text with Windows line ends, says where the tables go, which
# file to choose (an archive or an installer), how to install silently, for which Windows this
# one is, and the oldest Windows it runs on.
python3 - "$app/ПРОЧТИ.txt" "$version" "$bits" <<'PY'
import sys
path, version, bits = sys.argv[1:]
raw = open(path, 'rb').read()
text = raw.decode('cp1251')
assert '\r\n' in text and '\n' not in text.replace('\r\n', ''), 'ПРОЧТИ.txt: not CRLF lines'
for word in ('phones.dbf', 'users.dbf', 'tarvik-passwd.exe', 'tarvik.admin', 'Первый запуск',
             'tarvik-dbfdump.exe --set-journal-aside',
             'tarvik-%s-win64.zip' % version, 'tarvik-%s-win32.zip' % version, 'Windows 7 SP1',
             'tarvik-%s-win64.msi' % version, 'tarvik-%s-win32.msi' % version, 'CITYFOLDER',
             'FAVORITESFOLDER', 'msiexec /i tarvik-%s-win%s.msi /qn' % (version, bits),
             '(%s-разрядная' % bits, 'из архива для %s-разрядной' % bits):
    assert word in text, 'ПРОЧТИ.txt does not mention ' + word
assert '@' not in text, 'ПРОЧТИ.txt keeps a placeholder'
PY

step "version resource"
run "$driver" version "$win\\tarvik.exe" "$version"
run "$driver" version "$win\\tarvik-passwd.exe" "$version"
run "$driver" version "$win\\tarvik-dbfdump.exe" "$version"

step "tables and the administrator password"
run "$driver" tables "$win"
password='Жигулёвское Светлое'
printf '%s\n' "$password" | run "$app/tarvik-passwd.exe" --iterations 100000 "$win\\tarvik.admin"
[ -s "$app/tarvik.admin" ] || { echo "archive_test: tarvik-passwd.exe wrote no tarvik.admin" >&2; exit 1; }

step "the dump tool"
# It reads the table, and with no journal beside it has nothing to set aside.
out=$(run "$app/tarvik-dbfdump.exe" "$win\\phones.dbf") ||
  { echo "archive_test: tarvik-dbfdump.exe did not read phones.dbf" >&2; exit 1; }
case "$out" in "# version 0x03"*) ;; *) echo "archive_test: tarvik-dbfdump.exe printed: $out" >&2; exit 1 ;; esac
status=0
out=$(run "$app/tarvik-dbfdump.exe" --set-journal-aside "$win\\phones.dbf" 2>&1) || status=$?
case "$status:$out" in
  "1:"*"нет журнала"*) ;;
  *) echo "archive_test: tarvik-dbfdump.exe --set-journal-aside without a journal: status $status: $out" >&2; exit 1 ;;
esac

step "start the program and use the password"
run "$app/tarvik.exe" &
prog=$!
run "$driver" drive "$password" 'Жигулёвское светлое'
for _ in $(seq 300); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$prog" 2>/dev/null; then echo "archive_test: the program did not end after its window closed" >&2; exit 1; fi
wait "$prog" || { echo "archive_test: the program ended with status $?" >&2; exit 1; }
prog=""
run "$driver" check "$win"

# The first start provisioned the engine files into the system folder.
[ -f "$prefix/drive_c/windows/system32/MSJET35.DLL" ] ||
  { echo "archive_test: the first start did not copy MSJET35.DLL into the system folder" >&2; exit 1; }
echo "archive_test: passed"
