#!/bin/bash
# Installs what is missing, builds, and runs every test under Wine in a throwaway prefix.
# Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export VX_BUILD_DIR=${VX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

source "$root/scripts/wine-env.sh"
export WINEPREFIX=$VX_BUILD_DIR/wineprefix-test     # throwaway: made anew for every run
vx_fresh_prefix
vx_ensure_display
vx_ready_prefix     # the server and Wine's services start here, on none of the tests' pipes

status=0
# Native fuzzing of the portable engine (bounded time) when its script is there.
if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh" || status=1
fi
ctest --test-dir "$VX_BUILD_DIR" --output-on-failure -j"${VX_TEST_JOBS:-2}" || status=1
wineserver -k >/dev/null 2>&1 || true
exit $status
