#!/bin/bash
# Installs what is missing, builds, and starts Vextrace.exe under Wine
# (under Xvfb when there is no display; a screenshot path is printed then).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export VX_BUILD_DIR=${VX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
source "$root/scripts/wine-env.sh"
export WINEPREFIX=${VX_RUN_PREFIX:-$HOME/.vextrace-wine}   # the user's own prefix: settings persist
[ -f "$WINEPREFIX/.vx-ready" ] || vx_fresh_prefix
had_display=${DISPLAY:-}
vx_ensure_display
vx_warm_server
exe="$VX_BUILD_DIR/bin/Vextrace.exe"
if [ -z "$had_display" ]; then
  wine "$exe" >/dev/null 2>&1 &
  pid=$!
  sleep 4
  shot=${TMPDIR:-/tmp}/vextrace-screen.png
  import -display "$DISPLAY" -window root "$shot" && echo "Vextrace is running on $DISPLAY (Xvfb); screenshot: $shot"
  wait $pid
else
  exec wine "$exe"
fi
