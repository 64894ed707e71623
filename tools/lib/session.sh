# Sourced by tools/test and tools/run: a private X display and the Wine prefixes used under it,
# all stopped when the script exits, however it exits.
#
#   session_display            when DISPLAY is unset, start a private Xvfb and export DISPLAY
#   session_wineprefix PREFIX  at exit, stop the Wine server of PREFIX (and its programs)

_session_xvfb=""
_session_prefixes=()

_session_end() {
  local status=$? prefix
  for prefix in "${_session_prefixes[@]}"; do
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  done
  if [ -n "$_session_xvfb" ]; then
    kill "$_session_xvfb" 2>/dev/null || true
    wait "$_session_xvfb" 2>/dev/null || true
  fi
  exit $status
}
trap _session_end EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

session_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  local fifo num
  fifo=$(mktemp -u); mkfifo "$fifo"
  # Xvfb names the first free display once it is ready.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  _session_xvfb=$!
  if ! read -r num <"$fifo"; then
    rm -f "$fifo"
    echo "${0##*/}: Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$num"
}

session_wineprefix() {
  _session_prefixes+=("$1")
}
