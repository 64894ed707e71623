# The harness of Tarvik's scripts, sourced by each of them (bash, under set -euo pipefail or
# not). Each job is done here once:
#
#   at_exit COMMAND [ARGS...]   run COMMAND when the script exits, however it exits (an error,
#                               exit, INT or TERM), the last registered first; the script's exit
#                               status is kept
#   child_start COMMAND...      start COMMAND in the background; its process id in $child. One
#                               still running when the script exits is killed
#   child_end PID [SECONDS]     give the child SECONDS (default 0) to end by itself, then kill it
#                               (SIGKILL), and reap it; its status
#
#   display_start               where DISPLAY is unset: start a private X display (Xvfb), export
#                               DISPLAY, and stop the display at exit
#   prefix_display PREFIX       (under prefix_lock) export the display shared by PREFIX's
#                               programs: the one kept in PREFIX.xvfb while it answers, else a new
#                               one, which ends by itself half a minute after its last client
#
#   wine32_probe                status 0 where 32-bit programs run; 77 with the reason on stderr
#                               where the kernel refuses them; 1 when the 32-bit loader is
#                               missing or broken (a set-up fault, never a skip)
#   pe_kind FILE                print win32 (a PE32 for x86) or win64 (a PE32+ for x64); status
#                               2, silently, for a file that is no PE image; 1, with the reason,
#                               for a PE image of another machine
#
#   prefix_find PROGRAM         print the prefix for PROGRAM: TARVIK_WINEPREFIX, else
#                               <build tree>/wineprefix, the build tree being the nearest folder
#                               above PROGRAM that holds CMakeCache.txt
#   prefix_arch PREFIX          print win32 or win64 for a made prefix, nothing for another
#   wine_env PREFIX ARCH        export Wine's environment for a program of ARCH in PREFIX:
#                               WINEPREFIX, WINEARCH, WINELOADER (the loader of ARCH), code page
#                               1251, no debug output, no Mono or Gecko
#   prefix_lock PREFIX          take the prefix's lock (waiting for a live holder, taking over
#                               one whose holder has ended); prefix_unlock lets it go
#   prefix_make PREFIX          (in wine_env) make the prefix once, and give it the dialogs' font
#   prefix_dpi PREFIX N         (in wine_env) make the prefix one of a display of N dots per inch
#   prefix_end PREFIX           end what runs in PREFIX (its Wine server and programs) and the
#                               display kept for it
#   prefix_end_at_exit PREFIX   the same when the script exits
#
#   wait_for [-s STEP] SECONDS COMMAND...
#                               run COMMAND every STEP seconds (default 0.05) until it succeeds;
#                               status 1 when SECONDS (a whole number) pass first
#   says_in_use TEXT            status 0 when TEXT says that a file is in use
#   retry_in_use SECONDS COMMAND...
#                               run COMMAND, printing its output (stdout and stderr); while it
#                               fails saying that a file is in use, run it again, for up to
#                               SECONDS; its last status
#
# TARVIK_WINE32 and TARVIK_WINE64 name Wine's loaders (by default Debian's), TARVIK_WINE_FONTS
# the folder of Wine's fonts.

_harness_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
_harness_name=${0##*/}
_harness_exits=()
_harness_children=()
_harness_reaping=0
_harness_locked=0
_display_pid=""

# The microseconds since the epoch (whatever the locale's decimal sign).
_harness_now() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# --- Ending the script's work -------------------------------------------------------------

_harness_exit() {
  local status=$? i
  for ((i = ${#_harness_exits[@]} - 1; i >= 0; i--)); do
    eval "${_harness_exits[i]}" || true
  done
  exit "$status"
}

at_exit() {
  if [ ${#_harness_exits[@]} -eq 0 ]; then
    trap _harness_exit EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
  fi
  _harness_exits+=("$(printf '%q ' "$@")")
}

_harness_end_children() {
  local pid
  for pid in "${_harness_children[@]}"; do
    [ -z "$pid" ] || child_end "$pid" >/dev/null 2>&1 || true
  done
}

child_start() {
  if [ $_harness_reaping -eq 0 ]; then at_exit _harness_end_children; _harness_reaping=1; fi
  "$@" &
  child=$!
  _harness_children+=("$child")
}

child_end() {
  local pid=$1 seconds=${2:-0} status=0 i
  if [ "$seconds" != 0 ]; then
    wait_for -s 0.1 "$seconds" _harness_gone "$pid" || true
  fi
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || status=$?
  for i in "${!_harness_children[@]}"; do
    [ "${_harness_children[i]}" != "$pid" ] || unset '_harness_children[i]'
  done
  return $status
}

_harness_gone() { ! kill -0 "$1" 2>/dev/null; }

# --- Displays -------------------------------------------------------------------------------

# Starts Xvfb on the first free display, which it names on a fifo once it is ready: sets
# _xvfb_num and _xvfb_pid. --shared: in a session of its own (a Ctrl-C in the terminal does
# not reach it), ending by itself half a minute after its last client has gone. Nothing
# started here keeps the prefix lock's descriptor.
_xvfb_start() {
  local fifo run=() end=()
  if [ "${1:-}" = --shared ]; then run=(setsid); end=(-terminate 30); fi
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/tarvik-xvfb.XXXXXX")
  mkfifo "$fifo" || return 1
  "${run[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "${end[@]}" \
    3>"$fifo" </dev/null >/dev/null 2>&1 9>&- &
  _xvfb_pid=$!
  _xvfb_num=""
  read -r _xvfb_num <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$_xvfb_num" ]; then
    wait "$_xvfb_pid" 2>/dev/null || true
    echo "$_harness_name: Xvfb did not start" >&2
    return 1
  fi
}

display_start() {
  [ -z "${DISPLAY:-}" ] || return 0
  _xvfb_start || return 1
  _display_pid=$_xvfb_pid
  at_exit display_stop
  export DISPLAY=":$_xvfb_num"
}

display_stop() {
  [ -n "$_display_pid" ] || return 0
  kill "$_display_pid" 2>/dev/null || true
  wait "$_display_pid" 2>/dev/null || true
  _display_pid=""
  unset DISPLAY
}

prefix_display() {
  local prefix=$1 num="" pid=""
  if [ -f "$prefix.xvfb" ]; then
    read -r num pid <"$prefix.xvfb" || true
    # Asking the display also holds off its end for another while.
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null &&
       xdpyinfo -display ":$num" >/dev/null 2>&1 9>&-; then
      export DISPLAY=":$num"
      return 0
    fi
  fi
  _xvfb_start --shared || return 1
  echo "$_xvfb_num $_xvfb_pid" >"$prefix.xvfb"
  export DISPLAY=":$_xvfb_num"
}

# --- Programs -------------------------------------------------------------------------------

wine32_probe() {
  local loader=${TARVIK_WINE32:-/usr/lib/wine/wine} out status=0
  if [ ! -e "$loader" ]; then
    echo "Wine's 32-bit loader $loader is missing: the package wine32:i386 is not installed (tools/setup-debian.sh installs it)" >&2
    return 1
  fi
  out=$(LC_ALL=C LANG=C "$loader" --version 2>&1 </dev/null) || status=$?
  [ $status -ne 0 ] || return 0
  out=$(printf '%s' "$out" | tr '\n' ' ' | sed 's/ *$//')
  if [ $status -eq 126 ] && [[ "$out" == *"Exec format error"* ]]; then
    echo "32-bit programs do not run on this machine: the kernel refuses to execute $loader (Exec format error)" >&2
    return 77
  fi
  echo "Wine's 32-bit loader failed: $loader --version ended with status $status: $out" >&2
  return 1
}

# tools/check-exe reads the headers. Debian's Python: one on PATH may start through a shim
# that costs more than the whole read, and this runs before every Windows test.
pe_kind() {
  local out status=0
  [ -f "$1" ] || return 2
  out=$(/usr/bin/python3 "$_harness_root/tools/check-exe" --kind "$1" 2>&1) || status=$?
  case $status in
    0) echo "$out" ;;
    2) ;;
    *) echo "$out" >&2 ;;
  esac
  return $status
}

# --- Wine prefixes --------------------------------------------------------------------------

prefix_find() {
  local dir
  if [ -n "${TARVIK_WINEPREFIX:-}" ]; then echo "$TARVIK_WINEPREFIX"; return 0; fi
  dir=$(cd "$(dirname "$1")" && pwd) || return 1
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || dir=$(cd "$(dirname "$1")" && pwd)
  echo "$dir/wineprefix"
}

prefix_arch() {
  [ -f "$1/system.reg" ] || return 0
  if grep -q '^#arch=win64' "$1/system.reg"; then echo win64; else echo win32; fi
}

wine_env() {
  local prefix=$1 arch=$2 loader package
  case $arch in
    win32) loader=${TARVIK_WINE32:-/usr/lib/wine/wine} package=wine32:i386 ;;
    win64) loader=${TARVIK_WINE64:-/usr/lib/wine/wine64} package=wine64 ;;
    *) echo "$_harness_name: a Wine prefix is win32 or win64, not $arch" >&2; return 2 ;;
  esac
  if [ ! -x "$loader" ]; then
    echo "$_harness_name: $loader is missing: the package $package is not installed (tools/setup-debian.sh installs it)" >&2
    return 1
  fi
  export WINEPREFIX="$prefix" WINEARCH="$arch"
  # Wine's own programs that start others (wineboot, start) use the same loader.
  export WINELOADER="$loader"
  export WINEDEBUG=-all LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
  # No Mono or Gecko installer prompts: nothing of ours needs them.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  mkdir -p "$(dirname "$prefix")"
}

# The lock is PREFIX.lock, held on descriptor 9. Whatever runs under it is started without
# that descriptor (9>&-), so that no display or Wine server started under the lock keeps it
# once the script has ended. The file names the process that holds it (its id and start
# time): a lock whose holder has ended but which something that holder left behind still
# keeps is taken over, by replacing the file.
prefix_lock() {
  local lock=$1.lock waited=0
  [ $_harness_locked -eq 0 ] || return 0
  while :; do
    exec 9>>"$lock" || return 1
    if flock -w 1 9; then
      # A take-over may have replaced the file meanwhile: the lock is good only on the file
      # that has the name.
      if [ "$(stat -c %d:%i "$lock" 2>/dev/null)" = "$(stat -L -c %d:%i /dev/fd/9)" ]; then
        _harness_locked=1
        echo "$$ $(cut -d' ' -f22 /proc/$$/stat)" >"$lock"
        return 0
      fi
      flock -u 9
      continue
    fi
    waited=$((waited + 1))
    # Held. By a live run: wait for it. By nobody alive: replace the file, under a second
    # lock so that two runs do not both replace it.
    if [ -z "$(_lock_holder "$lock")" ] && [ $waited -ge 2 ]; then
      (
        exec 8>>"$lock.takeover"
        flock 8
        # Still the same stale lock? Another run may already have taken it over.
        if [ -z "$(_lock_holder "$lock")" ] && ! flock -n "$lock" true; then
          rm -f "$lock"
          echo "$_harness_name: took over the lock $lock, left by a run that has ended" >&2
        fi
      )
      waited=0
    fi
  done
}

prefix_unlock() {
  [ $_harness_locked -eq 1 ] || return 0
  flock -u 9 2>/dev/null || true
  exec 9>&-
  _harness_locked=0
}

# The process named in LOCK while it is alive; nothing otherwise.
_lock_holder() {
  local pid="" start="" now
  read -r pid start <"$1" 2>/dev/null || return 0
  [ -n "$pid" ] || return 0
  now=$(cut -d' ' -f22 "/proc/$pid/stat" 2>/dev/null) || return 0
  [ "$now" = "$start" ] && echo "$pid"
  return 0
}

# The dialogs are laid out in MS Sans Serif, which Wine does not put into a prefix (in its
# place it picks a wider face, and labels lose their last letter): the prefix gets Wine's own
# MS Sans Serif for code page 1251 (sserifer.fon, of the package fonts-wine), registered
# under that name.
_font_source() { echo "${TARVIK_WINE_FONTS:-/usr/share/wine/fonts}/sserifer.fon"; }
_font_file() { echo "$1/drive_c/windows/Fonts/sserifer.fon"; }

prefix_has_font() { cmp -s "$(_font_source)" "$(_font_file "$1")"; }

_prefix_font() {
  local source file
  source=$(_font_source) file=$(_font_file "$1")
  if [ ! -f "$source" ]; then
    echo "$_harness_name: $source is missing; it comes with the package fonts-wine (tools/setup-debian.sh installs it)" >&2
    return 1
  fi
  mkdir -p "$(dirname "$file")" && cp -f "$source" "$file" || return 1
  "$WINELOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
    /v "MS Sans Serif" /d sserifer.fon /f >/dev/null 9>&-
}

# Windows are not managed by an X window manager (there is none under Xvfb): otherwise Wine
# waits for one on every hidden captioned window. The setting is tried again once the
# prefix's server has ended, should the first try have met it still busy with the new prefix.
_prefix_boot() {
  local prefix=$1 log=$1.setup.log
  if [ ! -f "$prefix/system.reg" ]; then
    "$WINELOADER" wineboot.exe -i >"$log" 2>&1 9>&- || true
  fi
  if ! _prefix_unmanaged "$log" && ! { wineserver -w 9>&- || true; _prefix_unmanaged "$log"; }; then
    echo "$_harness_name: could not set up the Wine prefix $prefix ($WINEARCH, $WINELOADER); Wine said:" >&2
    tail -n 20 "$log" >&2 || true
    return 1
  fi
  rm -f "$log"
  wineserver -w 9>&- || true
  touch "$prefix/.tarvik-ready"
}

_prefix_unmanaged() {
  "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$1" 2>&1 9>&-
}

prefix_make() {
  local prefix=$1 status=0
  [ ! -f "$prefix/.tarvik-ready" ] || ! prefix_has_font "$prefix" || return 0
  prefix_lock "$prefix" || return 1
  [ -f "$prefix/.tarvik-ready" ] || _prefix_boot "$prefix" || status=1
  [ $status -ne 0 ] || prefix_has_font "$prefix" || _prefix_font "$prefix" || status=1
  prefix_unlock
  return $status
}

# The user's LogPixels, as a user sets it. Above 96 dpi Wine then points MS Sans Serif at its
# file of 120-dpi strikes, which it does not ship for code page 1251: the font is registered
# again, and the system takes its strike nearest to the size asked for, as Windows does.
prefix_dpi() {
  local prefix=$1 dpi=$2 status=0
  case $dpi in ""|*[!0-9]*) echo "$_harness_name: a resolution is a number of dots per inch, not '$dpi'" >&2; return 2 ;; esac
  [ ! -f "$prefix/.tarvik-dpi-$dpi" ] || return 0
  prefix_lock "$prefix" || return 1
  if [ ! -f "$prefix/.tarvik-dpi-$dpi" ]; then
    {
      "$WINELOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 9>&- &&
        wineserver -w 9>&- &&
        # The next start is the one at which Wine rewrites its font entries.
        "$WINELOADER" reg query 'HKCU\Control Panel\Desktop' /v LogPixels >/dev/null 9>&- &&
        wineserver -w 9>&- &&
        _prefix_font "$prefix" &&
        wineserver -w 9>&- &&
        touch "$prefix/.tarvik-dpi-$dpi"
    } || status=1
    [ $status -eq 0 ] || echo "$_harness_name: could not set the Wine prefix $prefix to $dpi dpi" >&2
  fi
  prefix_unlock
  return $status
}

prefix_end() {
  local num="" pid=""
  WINEPREFIX="$1" wineserver -k 2>/dev/null || true
  WINEPREFIX="$1" wineserver -w 2>/dev/null || true
  # The display kept for the prefix, if that process is still that display.
  if [ -f "$1.xvfb" ]; then
    read -r num pid <"$1.xvfb" || true
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
      kill "$pid" 2>/dev/null || true
    fi
  fi
  return 0
}

prefix_end_at_exit() { at_exit prefix_end "$1"; }

# --- Waiting --------------------------------------------------------------------------------

wait_for() {
  local step=0.05 end
  if [ "$1" = -s ]; then step=$2; shift 2; fi
  end=$(( $(_harness_now) + $1 * 1000000 ))
  shift
  until "$@"; do
    [ "$(_harness_now)" -lt $end ] || return 1
    sleep "$step"
  done
}

# "уже используется" ("is already in use"), as the programs say it: in UTF-8 (the native
# ones) or in Windows-1251 (the Windows ones).
_in_use_utf8="уже используется"
_in_use_cp1251=$'\xf3\xe6\xe5 \xe8\xf1\xef\xee\xeb\xfc\xe7\xf3\xe5\xf2\xf1\xff'

says_in_use() { [[ $1 == *"$_in_use_utf8"* || $1 == *"$_in_use_cp1251"* ]]; }

retry_in_use() {
  local end out status
  end=$(( $(_harness_now) + $1 * 1000000 ))
  shift
  while :; do
    status=0
    out=$("$@" 2>&1) || status=$?
    [ $status -ne 0 ] && [ "$(_harness_now)" -lt $end ] || break
    says_in_use "$out" || break
    sleep 0.05
  done
  printf '%s\n' "$out"
  return $status
}
