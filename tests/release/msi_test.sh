#!/usr/bin/env bash
# The release's Windows Installer package as an administrator deploys it, in a new Wine prefix:
# tools/package writes it from the Windows tree, and two packages of lower versions are made
# from the same files (one lower in the first three fields, one in the fourth only). Then:
#   - the lowest is installed silently with the city's and the favourites' folders as properties;
#     the files, the engine files, the Start-menu shortcut, the entry in Programs and Features and
#     the machine-wide folders are checked;
#   - the next and then the release's package upgrade it, given no properties: one product, of
#     the new version, with the folders kept;
#   - the installed program starts from its shortcut's target with no setting of the user's and
#     shows the city of the given folder and the favourites of the user's folder (a screenshot);
#   - both lower packages are refused, with the text that says why;
#   - the uninstall takes away the program's folder, its shortcut and its entry, and leaves the
#     table, its journal, the favourites, the user's settings and the engine files as they were.
#
#   msi_test.sh WINDOWS_TREE RELEASE_DRIVER.exe VERSION
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: msi_test.sh WINDOWS_TREE RELEASE_DRIVER.exe VERSION" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tools/lib/harness.sh"
tree=$(cd "$1" && pwd)
driver=$2
version=$3

kind=$(pe_kind "$tree/app/tarvik.exe")
if [ "$kind" = win64 ]; then arch=x64; else arch=x86; fi
# A 32-bit program is not tried where 32-bit code does not run: the test is then not run (77).
if [ "$kind" = win32 ]; then wine32_probe || exit $?; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-msi.XXXXXX")
at_exit rm -rf "$work"
prefix="$work/prefix"
shot="$tree/msi-test-$kind.png"
display_start
prefix_end_at_exit "$prefix"
step() { echo "== $* (at ${SECONDS}s)"; }
fail() { echo "msi_test: $*" >&2; exit 1; }
export TARVIK_WINEPREFIX="$prefix" TARVIK_WINEARCH=$kind
run() { "$root/cmake/wine-run" "$@"; }
winpath() { printf 'Z:%s' "${1//\//\\}"; }
settle() { WINEPREFIX="$prefix" wineserver -w; }

step "package"
"$root/tools/package" --no-build --tree "$tree" --out "$work/dist" >/dev/null
msi="$work/dist/tarvik-$version-$kind.msi"
[ -f "$msi" ] || fail "tools/package wrote no $msi"
IFS=. read -r v1 v2 v3 v4 <<<"$version"
[ $((v1 + v2 + v3)) -gt 0 ] && [ "$v4" -gt 0 ] ||
  fail "version $version: the test needs one lower in its first three fields and one in its fourth"
lowest="0.0.0.$v4"; [ "$v3" -gt 0 ] && lowest="$v1.$v2.$((v3 - 1)).$v4"
[ "$v3" -eq 0 ] && [ "$v2" -gt 0 ] && lowest="$v1.$((v2 - 1)).$v3.$v4"
[ "$v3" -eq 0 ] && [ "$v2" -eq 0 ] && lowest="$((v1 - 1)).$v2.$v3.$v4"
lower="$v1.$v2.$v3.$((v4 - 1))"
mkdir -p "$work/stage"
python3 -m zipfile -e "$work/dist/tarvik-$version-$kind.zip" "$work/stage"
for v in "$lowest" "$lower"; do
  "$root/tools/release/build-msi" --arch $arch --version "$v" --stage "$work/stage/tarvik" \
    --out "$work/tarvik-$v-$kind.msi"
done
echo "packages: $lowest, $lower and $version"

step "a new prefix, the city's table and the user's favourites"
run cmd.exe /c echo ready >/dev/null
drive="$prefix/drive_c"
user=$(run cmd.exe /c echo %USERNAME% | tr -d '\r\n')
[ -n "$user" ] && [ -d "$drive/users/$user" ] || fail "no profile folder for the prefix's user '$user'"
mkdir -p "$drive/city" "$drive/users/$user/Tarvik"
run "$driver" tables 'C:\city' >/dev/null
run "$driver" tables "C:\\users\\$user\\Tarvik" >/dev/null
rm "$drive/users/$user/Tarvik/phones.dbf" "$drive/city/users.dbf"

# msiexec with a log; its status is echoed, the log kept as LOG.txt (Windows-1251).
msiexec() {
  local log=$1 status=0; shift
  run msiexec.exe "$@" /l*v "C:\\$log.txt" || status=$?
  settle
  echo "$status"
}
logtext() { iconv -f cp1251 -t utf-8 "$drive/$1.txt" | tr -d '\0'; }

programs="$drive/Program Files"
[ $kind = win32 ] && [ -d "$drive/Program Files (x86)" ] && programs="$drive/Program Files (x86)"
app="$programs/Tarvik"
shortcut_name='Телефонный справочник г.Верескино. Обновление от 22.03.2007.lnk'
shortcut() { find "$drive" -path '*Start Menu/Programs/*' -name "$shortcut_name" 2>/dev/null | head -1; }

# The registry as the prefix has stored it: HKLM (system.reg) and HKCU (user.reg).
reg_value() {  # FILE KEY NAME -> the value as stored, or nothing
  python3 - "$prefix/$1" "$2" "$3" <<'PY'
import sys
path, key, name = sys.argv[1:]
want = '[' + key.replace('\\', '\\\\') + ']'
inside = False
for line in open(path, encoding='utf-8', errors='replace'):
    if line.startswith('['):
        inside = line.split(']')[0] + ']' == want
    elif inside and line.startswith('"%s"=' % name):
        print(line.split('=', 1)[1].strip())
PY
}
uninstall_entries() {
  python3 - "$prefix/system.reg" <<'PY'
import re, sys
entries, key = {}, None
for line in open(sys.argv[1], encoding='utf-8', errors='replace'):
    m = re.match(r'\[Software\\\\(?:Wow6432Node\\\\)?Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\(\{[^\]]+\})\]', line, re.I)
    if line.startswith('['):
        key = m.group(1) if m else None
    elif key and '=' in line:
        name, value = line.split('=', 1)
        entries.setdefault(key, {})[name.strip('"')] = value.strip()
for key, values in entries.items():
    if values.get('DisplayName') == '"Tarvik"':
        print(key, values.get('DisplayVersion'), values.get('Publisher'), values.get('UninstallString'))
PY
}
settings_key='Software\MIRAD LTD\tarvik\SysOptions'
[ $kind = win32 ] && grep -q '^#arch=win64' "$prefix/system.reg" && settings_key='Software\Wow6432Node\MIRAD LTD\tarvik\SysOptions'

step "install $lowest silently with the folders"
status=$(msiexec install1 /i "$(winpath "$work/tarvik-$lowest-$kind.msi")" /qn 'CITYFOLDER=C:\city' 'FAVORITESFOLDER=%USERPROFILE%\Tarvik')
[ "$status" = 0 ] || { logtext install1 | tail -30 >&2; fail "the install ended with status $status"; }
for f in tarvik.exe tarvik-passwd.exe tarvik-dbfdump.exe ПРОЧТИ.txt LICENSE.txt DLL/MSJET35.DLL DLL/DAO350.DLL; do
  [ -f "$app/$f" ] || fail "the install put no $f into $app"
done
[ "$(ls "$app/DLL" | wc -l)" = 9 ] || fail "the DLL folder holds $(ls "$app/DLL" | wc -l) files, not 9"
ls "$app"/*.dbf >/dev/null 2>&1 && fail "the install put a table beside the program"
cmp -s "$app/tarvik.exe" "$work/stage/tarvik/tarvik.exe" || fail "the installed tarvik.exe is not the package's"
system="$drive/windows/system32"
[ $kind = win32 ] && [ -d "$drive/windows/syswow64" ] && system="$drive/windows/syswow64"
for f in MSJET35 MSJINT35 MSJTER35 MSRD2X35 MSREPL35 MSEXCL35 MSPDOX35 MSXBSE35; do
  [ -f "$system/$f.DLL" ] || fail "no engine file $f.DLL in ${system#$drive/}"
done
dao="$programs/Common Files/Microsoft Shared/DAO/DAO350.DLL"
[ -f "$dao" ] || fail "no DAO350.DLL in ${dao#$drive/}"
link=$(shortcut)
[ -n "$link" ] || fail "no Start-menu shortcut named $shortcut_name"
echo "shortcut: ${link#$drive/}"
entries=$(uninstall_entries)
echo "Programs and Features: $entries"
[ "$(printf '%s\n' "$entries" | grep -c .)" = 1 ] || fail "not one entry in Programs and Features"
case "$entries" in *'"'"$lowest"'" "MIRAD LTD"'*MsiExec.exe*) ;; *) fail "the entry is not of version $lowest by MIRAD LTD with an uninstall" ;; esac
city=$(reg_value system.reg "$settings_key" PhonesPath)
favourites=$(reg_value system.reg "$settings_key" FavoritPath)
echo "machine-wide folders: PhonesPath=$city FavoritPath=$favourites"
[ "$city" = 'str(2):"C:\\city"' ] || fail "the machine-wide PhonesPath is $city"
[ "$favourites" = 'str(2):"%USERPROFILE%\\Tarvik"' ] || fail "the machine-wide FavoritPath is $favourites"
icon=$(grep -o '"ProductIcon"="[^"]*"' "$prefix/system.reg" | head -1 | sed 's/.*="//; s/"$//; s/\\\\/\\/g')
[ -n "$icon" ] || fail "no icon for Programs and Features"
icon_unix="$drive/${icon#C:\\}"; icon_unix=${icon_unix//\\//}
[ -f "$icon_unix" ] || fail "the product's icon $icon is not on the disk"

for v in "$lower" "$version"; do
  step "upgrade to $v, with no properties"
  package="$work/tarvik-$v-$kind.msi"; [ "$v" = "$version" ] && package=$msi
  status=$(msiexec "upgrade-$v" /i "$(winpath "$package")" /qn)
  [ "$status" = 0 ] || { logtext "upgrade-$v" | tail -30 >&2; fail "the upgrade to $v ended with status $status"; }
  entries=$(uninstall_entries)
  echo "Programs and Features: $entries"
  [ "$(printf '%s\n' "$entries" | grep -c .)" = 1 ] || fail "not one entry after the upgrade to $v"
  case "$entries" in *'"'"$v"'"'*) ;; *) fail "the entry is not of version $v" ;; esac
  [ "$(reg_value system.reg "$settings_key" PhonesPath)" = "$city" ] || fail "the upgrade to $v lost the city's folder"
  [ "$(reg_value system.reg "$settings_key" FavoritPath)" = "$favourites" ] || fail "the upgrade to $v lost the favourites' folder"
  [ -n "$(shortcut)" ] && [ -f "$app/tarvik.exe" ] || fail "the upgrade to $v left no program or no shortcut"
done

step "start the installed program (a user with no setting of his own)"
[ -z "$(reg_value user.reg "$settings_key" PhonesPath)$(reg_value user.reg "$settings_key" FavoritPath)" ] ||
  fail "the user has settings before the first start"
child_start run "$app/tarvik.exe"
prog=$child
run "$driver" opened 2 1
import -window root "$shot"
echo "screenshot: $shot"
run "$driver" close
child_end "$prog" 30 || fail "the program did not end by itself after its window closed (status $?)"

for v in "$lower" "$lowest"; do
  # With the installer's basic interface, as an administrator who runs the file sees it.
  step "downgrade to $v is refused"
  child_start msiexec "downgrade-$v" /i "$(winpath "$work/tarvik-$v-$kind.msi")" /qb >"$work/status"
  installer=$child
  run "$driver" box 'Уже установлена более новая версия Tarvik'
  child_end "$installer" 60 || fail "the refused installer did not end (status $?)"
  status=$(cat "$work/status")
  [ "$status" != 0 ] || fail "the older package $v was installed over $version"
  echo "refused (status $status)"
  case "$(uninstall_entries)" in *'"'"$version"'"'*) ;; *) fail "the refused downgrade to $v changed the installed product" ;; esac
done

step "uninstall"
# What is the administrator's and the users', not the package's: a journal beside the table, a
# user's own choice of folder.
printf 'a journal the program left\n' >"$drive/city/phones.dbf-journal"
run reg.exe add "HKCU\\$settings_key" /v PhonesPath /d 'C:\city' /f >/dev/null
settle
kept() { (cd "$drive" && sha256sum city/* "users/$user/Tarvik"/* "${system#$drive/}"/MS*35.DLL "${dao#$drive/}"); }
before=$(kept)
user_before=$(reg_value user.reg "$settings_key" PhonesPath)
product=$(uninstall_entries | cut -d' ' -f1)
status=$(msiexec uninstall /x "$product" /qn)
[ "$status" = 0 ] || { logtext uninstall | tail -30 >&2; fail "the uninstall ended with status $status"; }
[ ! -e "$app" ] || fail "the uninstall left ${app#$drive/}: $(ls -R "$app" | tr '\n' ' ')"
[ -z "$(shortcut)" ] || fail "the uninstall left the shortcut"
[ -z "$(uninstall_entries)" ] || fail "the uninstall left the entry in Programs and Features"
[ "$(kept)" = "$before" ] || fail "the uninstall changed a table, the journal, the favourites or an engine file"
[ "$(reg_value user.reg "$settings_key" PhonesPath)" = "$user_before" ] || fail "the uninstall changed the user's setting"
[ "$(reg_value system.reg "$settings_key" PhonesPath)" = "$city" ] || fail "the uninstall took the machine-wide city folder"
echo "kept: $(printf '%s\n' "$before" | sed 's/^[0-9a-f]*  //' | tr '\n' ';')"
echo "msi_test: passed"
