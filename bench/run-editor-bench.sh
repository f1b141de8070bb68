#!/bin/bash
# Built-in editor benchmark: a 100 MB file of 1.3 million lines of 79 bytes, opened at its
# last line through BltinEd.dll under Wine; prints the time to open it (against reading the
# file alone, measured in the same run) and the longest time the main window did not answer.
#   VX_BUILD_DIR   the build folder (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
work=${TMPDIR:-/tmp}/vxedbench-$(id -u)
mkdir -p "$work"
file=$work/big100.txt
lines=1310720
if [ ! -f "$file" ]; then
  awk -v n=$lines 'BEGIN { for (i = 1; i <= n; i++) printf "line %09d of the editor benchmark, some words to fill the line up xxxxxxx\n", i }' > "$file"
fi
[ -f "$build/bin/edbench.exe" ] || cmake --build "$build" --target edbench BltinEd -j2 >/dev/null
source "$root/scripts/wine-env.sh"
[ -f "$WINEPREFIX/.vx-ready" ] || vx_fresh_prefix
vx_ensure_display
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
echo "file: $(stat -c %s "$file") bytes, $lines lines"
wine "$build/bin/edbench.exe" "$(winpath "$build/bin/BltinEd.dll")" "$(winpath "$file")" $lines
