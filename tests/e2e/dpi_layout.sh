#!/bin/bash
# The main window's layout test at the display scalings users meet (125%, 150%, 200%): each in a
# Wine prefix of its own whose screen dpi ("LogPixels") is set before the program starts, so
# that no other test sees the changed dpi.
#   dpi_layout.sh <e2e_tests.exe> <scripts dir> <work dir>
set -u
exe=$1
scripts=$2
work=$3
source "$scripts/wine-env.sh"
vx_make_template
vx_ensure_display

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
    VX_EXPECT_DPI=$dpi wine "$exe" --gtest_filter=E2eTest.MainWindowHoldsItsControlsAtTheScreensDpi </dev/null
  )
  rc=$?
  [ $rc -eq 0 ] || { echo "FAILED at $dpi dpi (exit $rc)"; status=1; }
  WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 </dev/null
  WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1 </dev/null
  rm -rf "$prefix"
done
exit $status
