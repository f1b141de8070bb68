#!/bin/bash
# Builds the core's portable part natively with clang under libFuzzer, ASan and UBSan (the
# project in tests/fuzz, which takes its file list from cmake/VxCoreFiles.cmake) and runs the
# fuzz targets (search engine, replace engine) for a bounded time each. Exits non-zero when anything is found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${VX_BUILD_DIR:-$root/build}/fuzz
secs=${VX_FUZZ_SECONDS:-60}
mkdir -p "$out"
CXX=${CXX_FUZZ:-clang++-14}
command -v "$CXX" >/dev/null || CXX=clang++
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
{ cmake -S "$root/tests/fuzz" -B "$out" "${generator[@]}" -DCMAKE_CXX_COMPILER="$(command -v "$CXX")" \
        -DCMAKE_BUILD_TYPE= && cmake --build "$out" --target fuzz_engine fuzz_swap -j2; } >"$out/build.log" 2>&1 || {
  tail -30 "$out/build.log"
  echo "native build of the core failed (a core file that calls Windows itself belongs in"
  echo "VX_CORE_WINDOWS_FILES in cmake/VxCoreFiles.cmake)"
  exit 1
}
# Runs one fuzz target for the bounded time over its seed corpus (seed NAME BYTES ... pairs).
run_target() {
  local target=$1; shift
  local corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  while [ $# -gt 1 ]; do printf "$2" > "$corpus/$1"; shift 2; done
  echo "fuzzing $target for ${secs}s"
  "$out/$target" -max_total_time="$secs" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$out/$target-" "$corpus" 2>"$out/$target.log" || {
    tail -40 "$out/$target.log"
    echo "fuzzing $target found a problem (see $out/$target.log)"
    return 1
  }
  tail -2 "$out/$target.log"
}

status=0
# The search engine: plain, ignore case, whole word, regex, long line, CR line ends, UTF-16
# units (the input's bytes behind a byte-order mark) with surrogates and an odd last byte.
run_target fuzz_engine \
  plain '\x00\x10foo\nfoo bar\nxfoo foo\n' \
  icase '\x01\x05AB\nab aB\r\nAb\n\r\rab' \
  word '\x02\x20-a\n-a-a foo_a -a\n' \
  regex '\x10\x08a\\(b\\|c\\)*d\nabcbd acd\n\nad\n' \
  allre '\x30\x03x*\na c\n\nabc' \
  bound '\x10\x03\\B\nx\nx abc\r \r' \
  anchor '\x11\x05^a\\|b$\nab\n\rAb\r\nb' \
  words '\x12\x01\\<x\\>\nx\n xx x\n' \
  lit '\x13\x02^ab$\nab\nAB\r\n ab\nab' \
  req '\x10\x04[a-c]+_tx\nab_tx b_t\n_tx\n' \
  capesc '\x13\x62\\Ab\n\x27\rab|c\x84)\n*!dabcba cdd\n' \
  u16 '\x00\x03a\n\x3d\xd8\x00\xde\n\x00a\x00\n\x00\x00\xdc\n\x00a\x00b' \
  u16case '\x03\x07\xc3\x89\n\xe9\x00 \x00\n\x00\x3d\xd8\x00\xde\xc9\x00\r\x00\n\x00\xc9\x00' || status=1
# The replace engine's write path: plain, ignore case and whole word with backups, asking with
# skips, CR line ends, NULs; regex patterns against GNU sed. It works in a folder of its own
# under this run's TMPDIR, which nothing else shares or clears.
export TMPDIR="$out/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
run_target fuzz_swap \
  plain '\x00\x00foo\nbar\nfoo x\nxfoo foo' \
  icase '\x21\x00AB\nx\nab aB\r\nAb\n\r\rab' \
  word '\x02\x00-a\n+\n-a-a foo_a -a\n' \
  ask '\xc0\x05o\nOO\nfoo\r\nboo\0oo\n\r' \
  empty '\x80\x00foo\n\nafoob\nfoo' \
  restart '\x08\x00-\nr\nabc\r\n\nfoo x\n' \
  rempty '\x48\x03-\n<>\nbaaac\n\r\rab\r\r\nxx' \
  rgroup '\x09\x0b-\nG\nfoo xo\0fo\nFOO' \
  rrefs '\x08\x0f-\n<\\1|\\2|\\&|\\\\|\\q&/>\naxb\n\nxx a' || status=1
rm -rf "$TMPDIR"
exit $status
