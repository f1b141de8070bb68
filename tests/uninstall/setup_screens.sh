#!/bin/bash
# Screenshots of the setup program's pages, for looking at by eye (not run by ctest):
#   VX_DISPLAY_NUM=<n> bash tests/uninstall/setup_screens.sh [build dir] [output folder]
# Runs the setup program with its pages in a throwaway prefix, presses Next through them,
# takes a picture of each page, then removes the installed program again with VXUninst.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$(mkdir -p "${2:-$build/setup-screens}" && cd "${2:-$build/setup-screens}" && pwd)
setups=("$build"/release/Vextrace-*-setup.exe)
setup=${setups[0]}
[ -f "$setup" ] || { echo "no setup program in $build/release" >&2; exit 1; }
export WINEPREFIX=$build/wineprefix-screens
source "$root/scripts/wine-env.sh"
vx_fresh_prefix
vx_ensure_display
vx_warm_server

wine "$setup" >/dev/null 2>&1 </dev/null &
setup_pid=$!
window() {  # the setup window once it is shown
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "Vextrace .* Setup" 2>/dev/null || true)
    [ -n "$w" ] && { echo "${w%%$'\n'*}"; return; }
    sleep 0.2
  done
  echo "no setup window" >&2; exit 1
}
shot() { sleep 1.5; import -window root "$out/$1.png"; echo "$out/$1.png"; }
w=$(window)
shot 1-welcome
xdotool key --window "$w" Return; shot 2-install-mode
xdotool key --window "$w" Return; shot 3-folder
xdotool key --window "$w" Return; sleep 3; shot 4-installed
xdotool key --window "$w" Return; shot 5-finish
xdotool key --window "$w" Return
wait $setup_pid || true

dir="$WINEPREFIX/drive_c/Program Files/Vextrace"
(cd "$dir" && echo | wine ./VXUninst.exe | tr -d '\r'; echo)
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
