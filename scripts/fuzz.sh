#!/bin/bash
# Builds the portable search engine natively with clang under libFuzzer, ASan and UBSan and
# runs the fuzz target for a bounded time. Exits non-zero when anything is found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VX_BUILD_DIR:-$root/build}/fuzz
secs=${VX_FUZZ_SECONDS:-60}
mkdir -p "$out/corpus"
CXX=${CXX_FUZZ:-clang++-14}
command -v "$CXX" >/dev/null || CXX=clang++
srcs=(search/TextSeek.cpp search/FileUtil.cpp search/RegExpr.cpp search/RegexPrefilter.cpp
      support/ErrorReport.cpp support/MsgBox.cpp
      tests/fuzz/fuzz_engine.cpp)
[ -f "$root/search/Token.cpp" ] && srcs+=(search/Token.cpp)
(cd "$root" && "$CXX" -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
   -Isearch -Isupport "${srcs[@]}" -o "$out/fuzz_engine")
# A few seeds: plain, ignore case, whole word, regex, long line, CR line ends.
seed() { printf "$2" > "$out/corpus/$1"; }
seed plain '\x00\x10foo\nfoo bar\nxfoo foo\n'
seed icase '\x01\x05AB\nab aB\r\nAb\n\r\rab'
seed word '\x02\x20-a\n-a-a foo_a -a\n'
seed regex '\x10\x08a\\(b\\|c\\)*d\nabcbd acd\n\nad\n'
seed allre '\x30\x03x*\na c\n\nabc'
seed bound '\x10\x03\\B\nx\nx abc\r \r'
seed anchor '\x11\x05^a\\|b$\nab\n\rAb\r\nb'
seed words '\x12\x01\\<x\\>\nx\n xx x\n'
seed lit '\x13\x02^ab$\nab\nAB\r\n ab\nab'
seed req '\x10\x04[a-c]+_tx\nab_tx b_t\n_tx\n'
echo "fuzzing the search engine for ${secs}s"
"$out/fuzz_engine" -max_total_time="$secs" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$out/" "$out/corpus" 2>"$out/fuzz.log" || {
  tail -40 "$out/fuzz.log"
  echo "fuzzing found a problem (see $out/fuzz.log)"
  exit 1
}
tail -2 "$out/fuzz.log"
