#!/bin/bash
# The layout tests at the display scalings users meet (125%, 150%, 200%): the main window's, and
# every window's (dpi_e2e_tests.exe, which also saves screenshots in <work dir>/dpi-shots), each
# scaling in a Wine prefix of its own whose screen dpi ("LogPixels") is set before the program
# starts, so that no other test sees the changed dpi.
#   dpi_layout.sh <e2e_tests.exe> <scripts dir> <work dir> [<dpi_e2e_tests.exe>]
set -u
exe=$1
scripts=$2
work=$3
every=${4:-}
shots="$work/dpi-shots"
mkdir -p "$shots"
source "$scripts/wine-env.sh"
vx_make_template
vx_ensure_display

# Every window runs on a screen of its own, large enough for the scaling as Windows offers it
# (200% on a screen of 2560 x 1600 pixels); the main window's test keeps the usual screen.
big=$(( ${VX_DISPLAY_NUM:-77} + 100 ))
Xvfb ":$big" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$big" ] && break; sleep 0.1; done
DISPLAY=":$big" openbox >/dev/null 2>&1 </dev/null &
wm=$!
trap 'kill $wm $xvfb 2>/dev/null' EXIT

status=0
for dpi in 120 144 192; do
  prefix="$work/wineprefix-dpi$dpi"
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 </dev/null
  rm -rf "$prefix"
  # Linked, not copied (the template is large); the registry files, which Wine rewrites by
  # replacing them, are copied so that the template stays as it is.
  cp -al "$VX_WINE_TEMPLATE" "$prefix"
  for f in "$prefix"/*.reg; do cp --remove-destination "$VX_WINE_TEMPLATE/$(basename "$f")" "$f"; done
  (
    export WINEPREFIX="$prefix"
    wineserver -p >/dev/null 2>&1 </dev/null
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $dpi /f >/dev/null 2>&1 </dev/null
    VX_EXPECT_DPI=$dpi wine "$exe" --gtest_filter=E2eTest.MainWindowHoldsItsControlsAtTheScreensDpi </dev/null &&
      if [ -n "$every" ]; then
        wineserver -k >/dev/null 2>&1 </dev/null  # the next processes draw on the large screen
        wineserver -w >/dev/null 2>&1 </dev/null
        DISPLAY=":$big" VX_EXPECT_DPI=$dpi VX_SHOT_DIR="Z:$shots" wine "$every" </dev/null
      fi
  )
  rc=$?
  [ $rc -eq 0 ] || { echo "FAILED at $dpi dpi (exit $rc)"; status=1; }
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 </dev/null
  WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1 </dev/null
  rm -rf "$prefix"
done
exit $status
