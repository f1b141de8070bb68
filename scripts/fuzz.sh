#!/bin/bash
# Builds the core's portable part natively with clang under libFuzzer, ASan and UBSan (the
# project in tests/fuzz, which takes its file list from cmake/VxCoreFiles.cmake) and runs the
# fuzz target for a bounded time. Exits non-zero when anything is found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VX_BUILD_DIR:-$root/build}/fuzz
secs=${VX_FUZZ_SECONDS:-60}
mkdir -p "$out/corpus"
CXX=${CXX_FUZZ:-clang++-14}
command -v "$CXX" >/dev/null || CXX=clang++
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
{ cmake -S "$root/tests/fuzz" -B "$out" "${generator[@]}" -DCMAKE_CXX_COMPILER="$(command -v "$CXX")" \
        -DCMAKE_BUILD_TYPE= && cmake --build "$out" --target fuzz_engine -j2; } >"$out/build.log" 2>&1 || {
  tail -30 "$out/build.log"
  echo "native build of the core failed (a core file that calls Windows itself belongs in"
  echo "VX_CORE_WINDOWS_FILES in cmake/VxCoreFiles.cmake)"
  exit 1
}
# A few seeds: plain, ignore case, whole word, regex, long line, CR line ends.
seed() { printf "$2" > "$out/corpus/$1"; }
seed plain '\x00\x10foo\nfoo bar\nxfoo foo\n'
seed icase '\x01\x05AB\nab aB\r\nAb\n\r\rab'
seed word '\x02\x20-a\n-a-a foo_a -a\n'
seed regex '\x10\x08a\\(b\\|c\\)*d\nabcbd acd\n\nad\n'
seed allre '\x30\x03x*\na c\n\nabc'
echo "fuzzing the search engine for ${secs}s"
"$out/fuzz_engine" -max_total_time="$secs" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$out/" "$out/corpus" 2>"$out/fuzz.log" || {
  tail -40 "$out/fuzz.log"
  echo "fuzzing found a problem (see $out/fuzz.log)"
  exit 1
}
tail -2 "$out/fuzz.log"
