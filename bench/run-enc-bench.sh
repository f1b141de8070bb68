#!/bin/bash
# Encoding benchmark: the cost of the encoding step of the search engine (vxbench.exe under
# Wine), as ratios measured in the same run:
#   - legacy, UTF-8 and ASCII-only literal searches against the same search without the encoding
#     step (vxbench -E: every file taken as bytes, the text's bytes given in the file's form):
#     the encoding step may cost at most 5% (ratio >= 0.95);
#   - UTF-16 against UTF-8 (the same text): at least 0.8 times as fast per character of text,
#     that is in the ratio of the times for the same text (the UTF-16 file has twice the bytes).
#
#   bench/run-enc-bench.sh         builds the corpus once under $VX_BENCH_DIR (default /tmp/vxencbench-<uid>)
#   VX_BUILD_DIR=...               build folder holding bin/vxbench.exe (built here when missing)
#   VX_BENCH_ROUNDS=11             paired runs per case
#   VX_BENCH_MB=96                 size of each corpus file in MB
#   VX_BENCH_EXE=...               another vxbench.exe to measure (an earlier build, for a before/after table)
#
# Times are vxbench's own (the search of one file with a warm cache; Wine's start left out),
# medians over paired runs. The ratio is one of speeds in file bytes per second (vxbench's mbps),
# the median of the rounds' ratios; "same text" gives the ratio of the times for the same text,
# which for UTF-16 also holds Wine reading twice the bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
base=${VX_BENCH_DIR:-${TMPDIR:-/tmp}/vxencbench-$(id -u)}
rounds=${VX_BENCH_ROUNDS:-11}
mb=${VX_BENCH_MB:-96}

exe=${VX_BENCH_EXE:-$build/bin/vxbench.exe}
if [ ! -f "$exe" ]; then
  [ -f "$build/CMakeCache.txt" ] || VX_BUILD_DIR=$build "$root/scripts/build.sh"
  cmake --build "$build" --target vxbench -j2 >/dev/null
fi

# ---- corpus: the same text in each encoding --------------------------------------------------
if [ ! -f "$base/.ready-$mb" ]; then
  echo "building the corpus in $base ..."
  rm -rf "$base"; mkdir -p "$base"
  python3 - "$base" "$mb" <<'PY'
import random, sys
base, mb = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
words = ('the of and to in is that for it as with was on be at by this had not are but from or have '
         'an they which one you were all we her she there would their will when who him been has more '
         'if no out so said what up its about into than them can only other new some could time these '
         'café crème brûlée naïve déjà façade über Größe Straße élève garçon à où été première').split()
lines, size = [], 0
header = 'An ASCII header line, long enough for the text check of the program to see nothing but ASCII in it.' * 2
lines.append(header); size += len(header)
while size < mb << 20:
    n = rnd.randint(6, 16)
    line = ' '.join(rnd.choice(words) for _ in range(n))
    if rnd.random() < 0.0005:
        line += ' décafé'
    lines.append(line); size += len(line) + 2
text = '\r\n'.join(lines) + '\r\n'
open(base + '/legacy.txt', 'wb').write(text.encode('cp1252'))
open(base + '/utf8.txt', 'wb').write(text.encode('utf-8'))
open(base + '/utf16.txt', 'wb').write(b'\xff\xfe' + text.encode('utf-16-le'))
ascii = text.encode('ascii', 'replace').replace(b'?', b'e')
open(base + '/ascii.txt', 'wb').write(ascii)
PY
  touch "$base/.ready-$mb"
fi

# ---- Wine -----------------------------------------------------------------------------------
source "$root/scripts/wine-env.sh"
[ -f "$WINEPREFIX/.vx-ready" ] || vx_fresh_prefix
vx_ensure_display
vx_warm_server || true
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
wexe=$(winpath "$exe")
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
run_vx() { wine "$wexe" "$@" 2>/dev/null | tr -d '\r'; }
median() { sort -g | awk '{a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.4f", m}'; }

failures=0
# <name> <limit> <file A> <options A (quoted words)> <file B> <options B> <text> [per]: ratio of
# A's speed to B's, the two run in turn; the limit holds for the speed in file bytes, or with
# per = "chars" for the ratio of the times (the same text: per character).
pair() {
  local name=$1 limit=$2 fa=$3 oa=$4 fb=$5 ob=$6 text=$7 per=${8:-bytes} a b ta=() tb=() rs=() rt=() la lb
  run_vx $oa "$text" "$(winpath "$base/$fa")" >/dev/null; run_vx $ob "$text" "$(winpath "$base/$fb")" >/dev/null
  for round in $(seq "$rounds"); do
    # in turn first and second, so that neither gains from the order
    if [ $((round % 2)) = 1 ]; then
      a=$(run_vx $oa "$text" "$(winpath "$base/$fa")"); b=$(run_vx $ob "$text" "$(winpath "$base/$fb")")
    else
      b=$(run_vx $ob "$text" "$(winpath "$base/$fb")"); a=$(run_vx $oa "$text" "$(winpath "$base/$fa")")
    fi
    ta+=("$(field seconds "$a")"); tb+=("$(field seconds "$b")")
    rs+=("$(echo "$(field mbps "$a") / $(field mbps "$b")" | bc -l)")
    rt+=("$(echo "$(field seconds "$b") / $(field seconds "$a")" | bc -l)")
    la=$(field lines "$a"); lb=$(field lines "$b")
  done
  local r t verdict=ok
  r=$(printf '%s\n' "${rs[@]}" | median); t=$(printf '%s\n' "${rt[@]}" | median)
  local checked=$r
  [ "$per" = chars ] && checked=$t
  if [ "$la" != "$lb" ]; then verdict="FAIL (lines $la vs $lb)"; failures=$((failures + 1));
  elif [ "$(echo "$checked < $limit" | bc -l)" = 1 ]; then verdict="FAIL (below $limit)"; failures=$((failures + 1)); fi
  printf '  %-42s %7.4fs vs %7.4fs  lines %7s  ratio %5.3f (same text: %5.3f)  %s\n' "$name" \
    "$(printf '%s\n' "${ta[@]}" | median)" "$(printf '%s\n' "${tb[@]}" | median)" "$la" "$r" "$t" "$verdict"
}

echo "encoding bench: $mb MB of text per file, $rounds paired rounds, medians; ratio = speed of the first / the second"
pair "legacy 'décafé' vs no encoding step" 0.95 legacy.txt "-n" legacy.txt "-n -E legacy" 'décafé'
pair "UTF-8 'décafé' vs no encoding step" 0.95 utf8.txt "-n" utf8.txt "-n -E utf8" 'décafé'
pair "UTF-8 'the' vs no encoding step" 0.95 utf8.txt "-n" utf8.txt "-n -E utf8" 'the'
pair "ASCII file 'zebra' vs no encoding step" 0.95 ascii.txt "-n" ascii.txt "-n -E utf8" 'zebra'
pair "legacy -i 'CAFÉ' vs no encoding step" 0.95 legacy.txt "-n -i" legacy.txt "-n -i -E legacy" 'CAFÉ'
pair "UTF-16 'décafé' vs UTF-8 (same text)" 0.80 utf16.txt "-n" utf8.txt "-n" 'décafé' chars
pair "UTF-16 -i 'the' vs UTF-8" 0.80 utf16.txt "-n -i" utf8.txt "-n -i" 'the' chars
pair "UTF-16 -w 'été' vs UTF-8" 0.80 utf16.txt "-n -w" utf8.txt "-n -w" 'été' chars
[ $failures = 0 ] && echo "all ratios within their targets" || { echo "$failures case(s) missed their target"; exit 1; }
