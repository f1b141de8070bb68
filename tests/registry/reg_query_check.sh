#!/bin/bash
# Writes settings through the store (the RegQuery test of registry_tests.exe), then reads them
# back with Windows' own `reg query`, which knows nothing of our code.
#   reg_query_check.sh <registry_tests.exe> <scripts/wine-run.sh>
set -u
exe=$1
run=$2
key='HKCU\Software\Marrowfen\Vextrace'

VX_REG_QUERY_WRITE=1 "$run" "$exe" --gtest_filter=RegQuery.WritesValuesForOtherPrograms || exit 1
out=$("$run" reg query "$key" 2>&1 | tr -d '\r')
"$run" reg delete "$key" /f >/dev/null 2>&1
echo "$out"

status=0
expect() {  # expect <name> <type> <data>
  if ! grep -Eq "^ +$1 +$2 +$3\$" <<<"$out"; then
    echo "MISSING: $1 $2 $3"
    status=1
  fi
}
expect Options REG_DWORD 0xffffffff
expect SwapOptions REG_DWORD 0x12345
expect FileVersion REG_SZ '1\.0\.0\.1'
expect DefaultEditorPath REG_SZ 'C:\\Program Files\\Ed\\ed\.exe'
expect Ratio REG_BINARY 000000000000F83F
expect Pos REG_BINARY 0102FF
# reg shows a list's entries joined by \0
expect StartDirs REG_MULTI_SZ 'C:\\a\\0D:\\b'
exit $status
