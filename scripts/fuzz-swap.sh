#!/bin/bash
# Builds the replace engine natively with clang under libFuzzer, ASan and UBSan and fuzzes its
# write path for a bounded time (VX_FUZZ_SECONDS, default 60). Exits non-zero when anything
# is found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VX_BUILD_DIR:-$root/build}/fuzz-swap
secs=${VX_FUZZ_SECONDS:-60}
mkdir -p "$out/corpus"
CXX=${CXX_FUZZ:-clang++-14}
command -v "$CXX" >/dev/null || CXX=clang++
srcs=(search/TextSwap.cpp search/SwapIo.cpp search/TextSeek.cpp search/FileUtil.cpp search/RegExpr.cpp
      support/ErrorReport.cpp support/MsgBox.cpp tests/fuzz/fuzz_swap.cpp)
(cd "$root" && "$CXX" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
   -Isearch -Isupport "${srcs[@]}" -o "$out/fuzz_swap")
# Seeds: plain, ignore case and whole word with backups, asking with skips, CR line ends, NULs.
seed() { printf "$2" > "$out/corpus/$1"; }
seed plain '\x00\x00foo\nbar\nfoo x\nxfoo foo'
seed icase '\x21\x00AB\nx\nab aB\r\nAb\n\r\rab'
seed word '\x02\x00-a\n+\n-a-a foo_a -a\n'
seed ask '\xc0\x05o\nOO\nfoo\r\nboo\0oo\n\r'
seed empty '\x80\x00foo\n\nafoob\nfoo'
rm -rf /tmp/vx_fuzz_swap_*
echo "fuzzing the replace engine for ${secs}s"
"$out/fuzz_swap" -max_total_time="$secs" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$out/" "$out/corpus" 2>"$out/fuzz.log" || {
  tail -40 "$out/fuzz.log"
  echo "fuzzing found a problem (see $out/fuzz.log)"
  rm -rf /tmp/vx_fuzz_swap_*
  exit 1
}
rm -rf /tmp/vx_fuzz_swap_*
tail -2 "$out/fuzz.log"
