#!/bin/bash
# Source this: sets up a private 64-bit Wine prefix, a display and a warm wineserver.
#   VX_WINE_TEMPLATE  cached, ready-made prefix (made once, ~20 s)
#   WINEPREFIX        the prefix to use; when VX_FRESH_PREFIX=1 it is replaced by a copy of the template
# A display: $DISPLAY when set and alive, else an Xvfb (with openbox for title bars) started here.
_vx_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEARCH=win64
# Errors only, from the channels that name why a process could not start or ended at once
# (missing DLLs, memory set-up, unhandled exceptions, server calls, the display driver).
export WINEDEBUG=${WINEDEBUG:--all,err+module,err+virtual,err+seh,err+server,err+process,err+environ,err+winediag}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export VX_WINE_TEMPLATE=${VX_WINE_TEMPLATE:-${TMPDIR:-/tmp}/vx-wine-template-$(id -u)}
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/vx-wineprefix-$(id -u)}

vx_make_template() {
  local t=$VX_WINE_TEMPLATE
  [ -f "$t/.vx-ready" ] && return 0
  mkdir -p "$(dirname "$t")"
  # Made under a name of its own and renamed when complete: callers that start side by side
  # never see, or remove, each other's half-made prefix.
  local tmp; tmp=$(mktemp -d "$t.tmp.XXXXXX") || return 1
  ( export WINEPREFIX=$tmp
    wineboot -i >/dev/null 2>&1 </dev/null
    wineserver -w
    # Debian's wine does not find its own fonts: copy them in
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    u="$WINEPREFIX/drive_c/users/$(id -un)"
    for d in Desktop Documents Downloads Music Pictures Videos Templates; do
      [ -L "$u/$d" ] && rm "$u/$d" && mkdir "$u/$d"
    done
    cat > "$WINEPREFIX/vx-settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Arial"="Liberation Sans"
"Courier New"="Liberation Mono"
"Times New Roman"="Liberation Serif"
REG
    wine regedit /S 'Z:'"$(echo "$WINEPREFIX/vx-settings.reg" | tr / '\\')" >/dev/null 2>&1 </dev/null
    wineserver -w )
  touch "$tmp/.vx-ready"
  [ -e "$t" ] && [ ! -f "$t/.vx-ready" ] && rm -rf "$t"   # a broken one
  mv -T "$tmp" "$t" 2>/dev/null || rm -rf "$tmp"        # someone else's came first
  [ -f "$t/.vx-ready" ]
}

vx_fresh_prefix() {
  vx_make_template
  WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.server.log"; cp -a "$VX_WINE_TEMPLATE" "$WINEPREFIX"
}

vx_ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then return 0; fi
  if [ -n "${DISPLAY:-}" ] && [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ]; then return 0; fi
  local n=${VX_DISPLAY_NUM:-77} pid
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
    # reuse the Xvfb of this number while it is alive
    if pgrep -f "Xvfb :$n " >/dev/null; then export DISPLAY=:$n; return 0; fi
    # a lock whose server has died (a reboot, a kill) is stale: take the number over, so that
    # callers asking for different numbers never end up sharing the next live display
    pid=$(tr -d ' ' < "/tmp/.X$n-lock" 2>/dev/null || true)
    if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
      rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n" 2>/dev/null || true
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
    fi
    n=$((n+1))
  done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=:$n
  command -v openbox >/dev/null && (openbox >/dev/null 2>&1 </dev/null &)
  return 0
}

vx_warm_server() {
  wineserver -p >/dev/null 2>&1 </dev/null
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}

# Makes the prefix when it is missing, and starts and warms its server when none runs, so that
# Wine's own long-lived processes (server, services) start here, on no caller's pipes. Callers
# that start side by side (ctest -j) take turns on a lock beside the prefix: one warms, the others
# find the server running. Whether one runs is asked of wineserver itself: `wineserver -p` exits
# with status 2 when the prefix has a server already, and starts a persistent one otherwise.
vx_ready_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  # -o: the lock stays with flock, never with a server started under it
  flock -o "$WINEPREFIX.lock" bash -c 'source "$1/wine-env.sh"; _vx_ready_prefix_locked' _ "$_vx_here" && return 0
  local rc=$?
  echo "wine-env: the prefix $WINEPREFIX is not ready (status $rc)" >&2
  return $rc
}

_vx_ready_prefix_locked() {
  if [ ! -f "$WINEPREFIX/.vx-ready" ] && ! vx_fresh_prefix; then
    echo "wine-env: cannot make the prefix $WINEPREFIX from $VX_WINE_TEMPLATE" >&2
    return 1
  fi
  # The server writes what it says (a client's protocol error, for which it ends that client
  # with status 1, and nothing of it in the client's own output) into a log beside the prefix.
  wineserver -p >/dev/null 2>>"$WINEPREFIX.server.log" </dev/null
  local rc=$?
  case $rc in
    # Warming only: the server runs either way, and the program that follows reports its own start.
    0) wine cmd /c exit >/dev/null 2>&1 </dev/null || true ;;
    2) ;;  # running already
    *) echo "wine-env: cannot start wineserver for $WINEPREFIX (status $rc)" >&2; return 1 ;;
  esac
}
