#!/bin/bash
# Replace benchmark (run by run-bench.sh after the search cases, or on its own):
#  - one large file with many replacements: vxbench -r under Wine against GNU sed natively
#    (LC_ALL=C sed 's/TEXT/REPL/g' FILE > OUT), target <= 1.0x; the outputs must be identical;
#  - the tree, changing a few percent of its files: a replace run against a search run of the
#    same text, both vxbench under Wine, target <= 1.3x.
# Runs on a private copy of the search corpus (never on the corpus itself); after every replace
# run the backups are rolled back (vxbench -U), and at the end the copy must equal the corpus.
#
#   VX_BENCH_DIR, VX_BUILD_DIR, VX_BENCH_ROUNDS   as for run-bench.sh
#   VX_SWAP_BENCH_DIR   the private copy (default /tmp/vxswapbench-<uid>)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
base=${VX_BENCH_DIR:-${TMPDIR:-/tmp}/vxbench-$(id -u)}
work=${VX_SWAP_BENCH_DIR:-${TMPDIR:-/tmp}/vxswapbench-$(id -u)}
rounds=${VX_BENCH_ROUNDS:-5}
exe=$build/bin/vxbench.exe
[ -f "$base/.ready" ] || { echo "no corpus in $base: run bench/run-bench.sh first"; exit 1; }
[ -f "$exe" ] || cmake --build "$build" --target vxbench -j2 >/dev/null

rm -rf "$work"; mkdir -p "$work/big"
cp "$base/big/big.txt" "$work/big/big.txt"
cp -r "$base/tree" "$work/tree"

source "$root/scripts/wine-env.sh"
[ -f "$WINEPREFIX/.vx-ready" ] || vx_fresh_prefix
vx_ensure_display
vx_warm_server || true
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
run_vx() { wine "$(winpath "$exe")" "$@" 2>/dev/null | tr -d '\r'; }
median() { sort -g | awk '{a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.4f", m}'; }
failures=0
report() {  # name ratio limit
  local verdict=ok
  if [ "$(echo "$2 > $3" | bc -l)" = 1 ]; then verdict="ABOVE TARGET"; failures=$((failures + 1)); fi
  printf '  %-34s ratio %6.2f  (target <= %s)  %s\n' "$1" "$2" "$3" "$verdict"
}

# ---- one large file against sed -------------------------------------------------------------
swap_against_sed() {
  local text=$1 repl=$2 big=$work/big/big.txt out vt t0 t1 st ratios=() vts=() sts=()
  local wbig wdir; wbig=$(winpath "$big"); wdir=$(winpath "$work/big")
  for r in $(seq "$rounds"); do
    out=$(run_vx -r "$repl" -k "$text" "$wbig")
    vt=$(field seconds "$out")
    t0=$(date +%s.%N); LC_ALL=C sed "s/$text/$repl/g" "$big.VextraceBak" > "$work/sed.out"; t1=$(date +%s.%N)
    if [ "$r" = 1 ] && ! cmp -s "$big" "$work/sed.out"; then
      echo "  replaced file differs from sed's output"; failures=$((failures + 1))
    fi
    run_vx -U "$wdir" >/dev/null
    st=$(echo "$t1 - $t0" | bc -l)
    vts+=("$vt"); sts+=("$st"); ratios+=("$(echo "$vt / $st" | bc -l)")
  done
  rm -f "$work/sed.out"
  printf '%-22s vxbench %8.3f s (%s replacements)  sed %8.3f s\n' "large file" \
    "$(printf '%s\n' "${vts[@]}" | median)" "$(field swaps "$out")" "$(printf '%s\n' "${sts[@]}" | median)"
  report "one file, replace vs sed" "$(printf '%s\n' "${ratios[@]}" | median)" 1.0
}

# ---- the tree: replace against search ---------------------------------------------------------
# A word found in 1 to 6 percent of the tree's files.
pick_word() {
  local total n w
  total=$(find "$work/tree" -type f | wc -l)
  for w in mutex socket deprecated timezone strerror getenv Unicode thread assert malloc; do
    n=$(grep -rlF -- "$w" "$work/tree" | wc -l || true)
    if [ $((n * 100)) -ge "$total" ] && [ $((n * 100)) -le $((total * 6)) ]; then echo "$w $n $total"; return; fi
  done
  echo "errno 0 $total"
}

swap_against_search() {
  local word n total out so vt stt ratios=() vts=() sts=() wtree
  read -r word n total <<<"$(pick_word)"
  wtree=$(winpath "$work/tree")
  run_vx "$word" "$wtree" >/dev/null
  for _ in $(seq "$rounds"); do
    so=$(run_vx "$word" "$wtree")
    out=$(run_vx -r "${word^^}" -k "$word" "$wtree")
    run_vx -U "$wtree" >/dev/null
    vt=$(field seconds "$out"); stt=$(field seconds "$so")
    vts+=("$vt"); sts+=("$stt"); ratios+=("$(echo "$vt / $stt" | bc -l)")
  done
  printf '%-22s replace %8.3f s (%s files of %s changed, %s replacements of \"%s\")  search %8.3f s\n' "tree" \
    "$(printf '%s\n' "${vts[@]}" | median)" "$n" "$total" "$(field swaps "$out")" "$word" \
    "$(printf '%s\n' "${sts[@]}" | median)"
  report "tree, replace vs search" "$(printf '%s\n' "${ratios[@]}" | median)" 1.3
}

echo "== replace =="
swap_against_sed return RETURN
swap_against_search
if diff -rq "$base/tree" "$work/tree" >/dev/null && cmp -s "$base/big/big.txt" "$work/big/big.txt"; then
  echo "  every rollback restored the files byte for byte"
else
  echo "  ROLLBACK LEFT DIFFERENCES"; failures=$((failures + 1))
fi
rm -rf "$work"
echo "replace targets missed: $failures"
[ "$failures" = 0 ]
