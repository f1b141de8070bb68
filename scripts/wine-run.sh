#!/bin/bash
# ctest's emulator: runs one Windows exe under Wine in the prepared prefix.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"
[ -f "$WINEPREFIX/.vx-ready" ] || vx_fresh_prefix
vx_ensure_display
# A cold wineserver keeps the first process's stderr open: warm it once, off our pipes.
warm="$WINEPREFIX/.vx-warm"
if ! { [ -f "$warm" ] && kill -0 "$(cat "$warm")" 2>/dev/null; }; then
  vx_warm_server
  pgrep -n -x wineserver > "$warm" 2>/dev/null || true
fi
exec wine "$@"
