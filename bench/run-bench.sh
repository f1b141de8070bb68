#!/bin/bash
# Search benchmark: the program's finder and seeker (vxbench.exe under Wine) against its own
# read-only pass over the same files (under Wine) and against GNU grep and ripgrep (natively,
# LC_ALL=C, ripgrep on one thread: rg -j1).
#
#   bench/run-bench.sh            builds the corpus once under $VX_BENCH_DIR (default /tmp/vxbench-<uid>)
#   VX_BUILD_DIR=...              build folder holding bin/vxbench.exe (built here when missing)
#   VX_BENCH_ROUNDS=5             paired runs per case (medians are printed)
#   VX_BENCH_ONLY=regex           the regular-expression cases alone
#   VX_BENCH_ONLY=file            the one-file cases against grep and rg alone
#   VX_BENCH_EXE=...              another vxbench.exe to measure (an earlier build, for a before/after table)
#   VX_BENCH_CPU=0                the CPU every timed run is held on ("" for none): the virtual
#                                 CPUs of a VM can differ in speed by a third, which otherwise
#                                 decides a ratio as much as the programs do
#
# Corpus: a tree of at least 100 MB of real text files copied from the machine's headers, gnulib
# sources, Python and Perl libraries, and one file of at least 500 MB made by concatenating them.
# Times are medians over paired runs with a warm cache; vxbench and the read-only pass report
# their own elapsed time (Wine's process start is left out), grep and rg are timed around the
# process. ripgrep is installed from the distribution (apt-get) when rg is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VX_BUILD_DIR:-$root/build}
base=${VX_BENCH_DIR:-${TMPDIR:-/tmp}/vxbench-$(id -u)}
rounds=${VX_BENCH_ROUNDS:-5}
cpu=${VX_BENCH_CPU-0}
pin=()
[ -n "$cpu" ] && command -v taskset >/dev/null && pin=(taskset -c "$cpu")
tree=$base/tree
big=$base/big/big.txt

exe=${VX_BENCH_EXE:-$build/bin/vxbench.exe}
if [ ! -f "$exe" ]; then
  [ -f "$build/CMakeCache.txt" ] || VX_BUILD_DIR=$build "$root/scripts/build.sh"
  cmake --build "$build" --target vxbench -j2 >/dev/null
fi

if ! command -v rg >/dev/null; then
  echo "installing ripgrep ..."
  apt-get install -y ripgrep >/dev/null 2>&1 || { apt-get update >/dev/null 2>&1 && apt-get install -y ripgrep >/dev/null 2>&1; } ||
    { echo "ripgrep (rg) is missing and could not be installed"; exit 1; }
fi

# ---- corpus -------------------------------------------------------------------------------
if [ ! -f "$base/.ready" ]; then
  echo "building the corpus in $base ..."
  rm -rf "$base"; mkdir -p "$tree" "$(dirname "$big")"
  python3 - "$tree" "$big" <<'PY'
import os, re, sys
tree, big = sys.argv[1], sys.argv[2]
sources = ['/usr/include', '/usr/share/gnulib', '/usr/share/mingw-w64/include',
           '/usr/x86_64-w64-mingw32/include', '/usr/lib/python3', '/usr/share/perl',
           '/usr/share/perl5', '/usr/share/doc', '/usr/share/man']
want_tree, want_big = 110 << 20, 520 << 20
# Names that mean the same to Windows and to Linux: no device names, no odd characters.
good = re.compile(r'^[A-Za-z0-9_][A-Za-z0-9._+@=,~-]*$')
devices = {'con', 'prn', 'aux', 'nul'} | {f'{p}{i}' for p in ('com', 'lpt') for i in range(10)}
def name_ok(n):
    return good.match(n) and n.split('.')[0].lower() not in devices and not n.endswith('.')
def text_ok(data):
    # what the program's text check accepts in the first 128 bytes, and no NUL anywhere
    if b'\0' in data: return False
    return all(0x21 <= c <= 0x7e or 0x09 <= c <= 0x0d or c in (0x20, 0x1b, 0xa9) for c in data[:128])
total, files, taken = 0, 0, set()
for src in sources:
    if total >= want_tree: break
    if not os.path.isdir(src): continue
    top = os.path.basename(src.rstrip('/')) + '_' + str(len(taken))
    for d, dirs, names in os.walk(src):
        dirs[:] = sorted(x for x in dirs if name_ok(x) and not os.path.islink(os.path.join(d, x)))
        rel = os.path.relpath(d, src)
        out = os.path.join(tree, top, '' if rel == '.' else rel)
        if len(out) > 180: dirs[:] = []; continue
        for n in sorted(names):
            p = os.path.join(d, n)
            if not name_ok(n) or os.path.islink(p) or len(out) + len(n) > 200: continue
            key = (out.lower(), n.lower())
            if key in taken: continue
            try:
                if not 0 < os.path.getsize(p) < (4 << 20): continue
                data = open(p, 'rb').read()
            except OSError:
                continue
            if not text_ok(data): continue
            os.makedirs(out, exist_ok=True)
            open(os.path.join(out, n), 'wb').write(data)
            taken.add(key); total += len(data); files += 1
            if total >= want_tree: break
        if total >= want_tree: break
print(f'tree: {files} files, {total >> 20} MB')
paths = sorted(os.path.join(d, n) for d, _, ns in os.walk(tree) for n in ns)
size = 0
with open(big, 'wb') as f:
    while size < want_big:
        for p in paths:
            data = open(p, 'rb').read()
            f.write(data); size += len(data)
            if size >= want_big: break
print(f'big file: {size >> 20} MB')
PY
  touch "$base/.ready"
fi

# ---- Wine -----------------------------------------------------------------------------------
source "$root/scripts/wine-env.sh"
[ -f "$WINEPREFIX/.vx-ready" ] || vx_fresh_prefix
vx_ensure_display
vx_warm_server || true  # a running server answers -p with an error
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
wexe=$(winpath "$exe")

# vxbench prints "files=.. lines=.. matches=.. bytes=.. seconds=.. mbps=.."
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
# vxbench's output; a failed run ends the bench with its status and what it wrote to stderr.
run_vx() {
  local out rc
  out=$("${pin[@]}" wine "$wexe" "$@" 2>"$base/vxbench.err") || {
    rc=$?
    echo "vxbench $* ended with status $rc:" >&2
    cat "$base/vxbench.err" >&2
    return "$rc"
  }
  printf '%s\n' "${out//$'\r'/}"
}
# grep or rg: echo "<seconds> <count>" (the counts of every file added up; no match: 0)
run_tool() {
  local t0 t1 n
  t0=$(date +%s.%N)
  n=$({ LC_ALL=C "${pin[@]}" "$@" || [ $? = 1 ]; } | awk -F: '{s += $NF} END {print s + 0}')
  t1=$(date +%s.%N)
  echo "$(echo "$t1 - $t0" | bc -l) $n"
}
run_grep() { run_tool grep "$@"; }
run_rg() { run_tool rg -j1 --no-config "$@"; }
median() { sort -g | awk '{a[NR] = $1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.4f", m}'; }

failures=0
report() {  # name ratio limit ("-": no target, shown for information)
  if [ "$3" = - ]; then printf '  %-34s ratio %6.2f  (no target)\n' "$1" "$2"; return; fi
  local verdict=ok
  if [ "$(echo "$2 > $3" | bc -l)" = 1 ]; then verdict="ABOVE TARGET"; failures=$((failures + 1)); fi
  printf '  %-34s ratio %6.2f  (target <= %s)  %s\n' "$1" "$2" "$3" "$verdict"
}

# One file against grep and rg: name, target against grep, target against rg, vxbench options,
# grep options, rg options, text, check, file (default: the large one). Every tool's count
# (grep's matching lines; rg's lines, or matches with --count-matches) is checked against ours.
against_grep() {
  local name=$1 limit=$2 rlimit=$3 vxopt=$4 gopt=$5 ropt=$6 text=$7 check=$8 file=${9:-$big}
  local out g r vt gt rt ratios=() rratios=() vts=() gts=() rts=() wfile
  wfile=$(winpath "$file")
  run_vx $vxopt "$text" "$wfile" >/dev/null; run_grep -c $gopt -- "$text" "$file" >/dev/null
  run_rg $ropt -- "$text" "$file" >/dev/null
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
      out=$(run_vx $vxopt "$text" "$wfile"); g=$(run_grep -c $gopt -- "$text" "$file"); r=$(run_rg $ropt -- "$text" "$file")
    else
      r=$(run_rg $ropt -- "$text" "$file"); g=$(run_grep -c $gopt -- "$text" "$file"); out=$(run_vx $vxopt "$text" "$wfile")
    fi
    vt=$(field seconds "$out"); gt=${g% *}; rt=${r% *}
    vts+=("$vt"); gts+=("$gt"); rts+=("$rt")
    ratios+=("$(echo "$vt / $gt" | bc -l)"); rratios+=("$(echo "$vt / $rt" | bc -l)")
  done
  local lines=$(field lines "$out") gcount=${g#* } rcount=${r#* }
  printf '%-22s vxbench %8.3f s (%6.1f MB/s, %s lines, %s matches)  grep %8.3f s (%s lines)  rg %8.3f s (%s)\n' \
    "$name" "$(printf '%s\n' "${vts[@]}" | median)" "$(field mbps "$out")" "$lines" \
    "$(field matches "$out")" "$(printf '%s\n' "${gts[@]}" | median)" "$gcount" \
    "$(printf '%s\n' "${rts[@]}" | median)" "$rcount"
  report "$(basename "$file"), $name vs grep" "$(printf '%s\n' "${ratios[@]}" | median)" "$limit"
  report "$(basename "$file"), $name vs rg -j1" "$(printf '%s\n' "${rratios[@]}" | median)" "$rlimit"
  counts "$name" "$lines" "$gcount" "$check"
  local ours=$lines
  [[ " $ropt " == *" --count-matches "* ]] && ours=$(field matches "$out")
  counts "$name" "$ours" "$rcount" "$check" rg
}

# The tree against the read-only pass: name, target, vxbench options, grep options, text.
against_read() {
  local name=$1 limit=$2 vxopt=$3 gopt=$4 text=$5 check=$6 out ro g vt rt ratios=() vts=() rts=()
  local wtree; wtree=$(winpath "$tree")
  run_vx $vxopt "$text" "$wtree" >/dev/null; run_vx -R "$text" "$wtree" >/dev/null
  for _ in $(seq "$rounds"); do
    out=$(run_vx $vxopt "$text" "$wtree")
    ro=$(run_vx -R "$text" "$wtree")
    vt=$(field seconds "$out"); rt=$(field seconds "$ro")
    vts+=("$vt"); rts+=("$rt"); ratios+=("$(echo "$vt / $rt" | bc -l)")
  done
  g=$(run_grep -r -h -c $gopt -- "$text" "$tree")
  printf '%-22s vxbench %8.3f s (%s files, %s lines)  read-only %8.3f s (%s files, %6.1f MB/s)  grep %8.3f s\n' \
    "$name" "$(printf '%s\n' "${vts[@]}" | median)" "$(field files "$out")" "$(field lines "$out")" \
    "$(printf '%s\n' "${rts[@]}" | median)" "$(field files "$ro")" "$(field mbps "$ro")" "${g% *}"
  report "tree, $name vs read-only" "$(printf '%s\n' "${ratios[@]}" | median)" "$limit"
  counts "$name" "$(field lines "$out")" "${g#* }" "$check"
}

mismatches=0
counts() {  # name ours theirs check(1: must agree) [tool, default grep] [what, default matching lines]
  local tool=${5:-grep} what=${6:-matching lines}
  if [ "$2" = "$3" ]; then printf '  %-34s %s = %s %s  agree\n' "$what" "$2" "$tool" "$3"
  elif [ "$4" = 1 ]; then printf '  %-34s %s != %s %s  MISMATCH\n' "$what" "$2" "$tool" "$3"; mismatches=$((mismatches + 1))
  else printf '  %-34s %s vs %s %s  (semantics differ; not checked)\n' "$what" "$2" "$tool" "$3"; fi
}

# ---- regex cases -----------------------------------------------------------------------------
# Patterns without a usable leading literal, on the large file and on a file of very long lines
# made from it (about 2,000 of its lines joined into one). Our syntax and grep's differ in
# spelling (alternation \| against |), so each case names both.
long=$base/long/long.txt
make_long_lines() {
  [ -f "$long" ] && return
  mkdir -p "$(dirname "$long")"
  head -c $((120 << 20)) "$big" | awk '{ printf "%s%s", $0, (NR % 2000 ? " " : "\n") } END { print "" }' > "$long"
}

# A file of lines of about 20 KB, joined from the large file's lines.
wide=$base/wide/wide.txt
make_wide_lines() {
  [ -f "$wide" ] && return
  mkdir -p "$(dirname "$wide")"
  head -c $((40 << 20)) "$big" | awk '{ line = line == "" ? $0 : line " " $0; if (length(line) >= 20000) { print line; line = "" } } END { if (line != "") print line }' > "$wide"
}

# A file of CR LF lines, the first 40 MB of the large file.
crlf=$base/crlf/crlf.txt
make_crlf_lines() {
  [ -f "$crlf" ] && return
  mkdir -p "$(dirname "$crlf")"
  head -c $((40 << 20)) "$big" | sed 's/$/\r/' > "$crlf"
}

# name, target, file, our pattern, grep's extended pattern, options for both (optional), rg's
# options (optional; "-" when rg has no form of the pattern). rg has no target here.
regex_against_grep() {
  local name=$1 limit=$2 file=$3 text=$4 gtext=$5 both=${6:-} ropt=${7:-} out g r vt gt rt
  local ratios=() rratios=() vts=() gts=() rts=()
  local wfile; wfile=$(winpath "$file")
  run_vx -x $both "$text" "$wfile" >/dev/null; run_grep -c -E $both -- "$gtext" "$file" >/dev/null
  [ "$ropt" = - ] || run_rg -c $both $ropt -- "$gtext" "$file" >/dev/null
  for round in $(seq "$rounds"); do
    out=$(run_vx -x $both "$text" "$wfile")
    g=$(run_grep -c -E $both -- "$gtext" "$file")
    vt=$(field seconds "$out"); gt=${g% *}
    vts+=("$vt"); gts+=("$gt"); ratios+=("$(echo "$vt / $gt" | bc -l)")
    if [ "$ropt" != - ]; then
      r=$(run_rg -c $both $ropt -- "$gtext" "$file"); rt=${r% *}
      rts+=("$rt"); rratios+=("$(echo "$vt / $rt" | bc -l)")
    fi
  done
  printf '%-22s vxbench %8.3f s (%6.1f MB/s, %s lines)  grep %8.3f s (%s lines)  %s\n' \
    "$name" "$(printf '%s\n' "${vts[@]}" | median)" "$(field mbps "$out")" "$(field lines "$out")" \
    "$(printf '%s\n' "${gts[@]}" | median)" "${g#* }" "$text"
  report "$(basename "$file"), $name vs grep" "$(printf '%s\n' "${ratios[@]}" | median)" "$limit"
  counts "$name" "$(field lines "$out")" "${g#* }" 1
  [ "$ropt" = - ] && return
  # With --count-matches rg finds every match of a line, as we do (grep -c stops at a line's first).
  local what="matching lines" ours
  ours=$(field lines "$out")
  [[ " $ropt " == *" --count-matches "* ]] && what=matches && ours=$(field matches "$out")
  printf '%-22s rg -j1  %8.3f s (%s %s)\n' "" "$(printf '%s\n' "${rts[@]}" | median)" "${r#* }" "${what##* }"
  report "$(basename "$file"), $name vs rg -j1" "$(printf '%s\n' "${rratios[@]}" | median)" -
  counts "$name" "$ours" "${r#* }" 1 rg "$what"
}

regex_cases() {
  make_long_lines
  make_wide_lines
  make_crlf_lines
  echo "== regular expressions, one file against grep -E =="
  regex_against_grep "class" 1.5 "$big" '[A-Z][a-z]+[0-9]' '[A-Z][a-z]+[0-9]'
  regex_against_grep "digits" 1.5 "$big" '[0-9][0-9][0-9][0-9]' '[0-9][0-9][0-9][0-9]'
  regex_against_grep "line start, class" 1.5 "$big" '^[a-z][a-z_]*[0-9]' '^[a-z][a-z_]*[0-9]'
  regex_against_grep "line start, byte" 1.5 "$big" '^#' '^#'
  regex_against_grep "line end" 1.5 "$big" ';$' ';$'
  regex_against_grep "alternation" 1.5 "$big" 'struct\|union' 'struct|union'
  regex_against_grep "inner literal" 1.5 "$big" '[a-z]+_t\b' '[a-z]+_t\b'
  regex_against_grep "long lines, literal" 1.5 "$long" 'uint[0-9]+_t' 'uint[0-9]+_t'
  regex_against_grep "long lines, class" 1.5 "$long" '[A-Z][a-z]+[0-9]' '[A-Z][a-z]+[0-9]' "" --count-matches
  regex_against_grep "long lines, anchored" 1.5 "$long" '^[a-z]+ ' '^[a-z]+ '
  regex_against_grep "dot-star, fails at end" 1.5 "$wide" '.*e$' '.*e$'
  regex_against_grep "dot-star, matches" 1.5 "$wide" '.*e' '.*e'
  regex_against_grep "dot-plus, word end" 1.5 "$big" '.+ing\b' '.+ing\b'
  regex_against_grep "five words" 1.5 "$big" 'struct\|union\|typedef\|return\|static' 'struct|union|typedef|return|static'
  regex_against_grep "long lines, classes" 1.5 "$long" '[A-Z][a-z]+[0-9][0-9]*[a-z]' '[A-Z][a-z]+[0-9][0-9]*[a-z]'
  # grep keeps a line's CR, the program does not: grep's pattern names it.
  regex_against_grep "CR LF, line end" 1.5 "$crlf" ';$' $';\r$'
  regex_against_grep "CR LF, dot, rare" 1.5 "$crlf" 'zq.x' 'zq.x'
  regex_against_grep "back-reference" 1.5 "$big" '\([a-z][a-z]\)\1\1' '([a-z][a-z])\1\1' "" -P
  regex_against_grep "ignore case" 1.5 "$big" 'uint[0-9]+_T' 'uint[0-9]+_T' -i
  echo
}

# ---- memory on a file without line feeds --------------------------------------------------
# Peak memory (resident set, from /usr/bin/time) of a plain search over 200 MB of the large
# file with its line feeds made spaces (one line), against the same 200 MB as they are.
make_memory_files() {
  local dir=$base/memory
  [ -f "$dir/oneline.txt" ] && return
  mkdir -p "$dir"
  head -c $((200 << 20)) "$big" > "$dir/lines.txt"
  tr '\n' ' ' < "$dir/lines.txt" > "$dir/oneline.txt"
}
# prints "<peak KB> <vxbench output>"
peak_vx() {
  local kb out
  out=$(/usr/bin/time -o "$base/memory/peak" -f %M wine "$wexe" "$@" 2>/dev/null | tr -d '\r')
  kb=$(cat "$base/memory/peak")
  echo "$kb $out"
}
memory_cases() {
  make_memory_files
  echo "== memory, 200 MB without a line feed against 200 MB of lines =="
  local text one lines
  for text in printf e; do
    lines=$(peak_vx "$text" "$(winpath "$base/memory/lines.txt")")
    one=$(peak_vx "$text" "$(winpath "$base/memory/oneline.txt")")
    printf '%-22s peak %8d KB (%s matches) one line, %8d KB (%s matches) lines\n' "plain \"$text\"" \
      "${one%% *}" "$(field matches "$one")" "${lines%% *}" "$(field matches "$lines")"
    report "peak memory, one line vs lines" "$(echo "${one%% *} / ${lines%% *}" | bc -l)" 1.5
    if [ "$(field matches "$one")" != "$(field matches "$lines")" ]; then
      echo "  matches differ between the two files  MISMATCH"; mismatches=$((mismatches + 1))
    fi
  done
  echo
}

echo "corpus: $(find "$tree" -type f | wc -l) files, $(du -sm "$tree" | cut -f1) MB in $tree; $(du -m "$big" | cut -f1) MB in $big"
echo "medians of $rounds paired runs, warm cache"
echo
if [ "${VX_BENCH_ONLY:-}" = regex ]; then
  regex_cases
  echo "targets missed: $failures; count mismatches: $mismatches"
  exit 0
fi
echo "== one large file =="
against_grep "plain" 0.5 1.0 "" "" "-c" "printf" 1
against_grep "ignore case" 0.5 1.0 "-i" "-i" "-c -i" "printf" 1
against_grep "whole word" 0.5 1.0 "-w" "-w" "-c -w" "count" 0
against_grep "regex" 2 - "-x" "-E" "-c" "uint[0-9]+_t" 0
echo
make_long_lines
echo "== long lines: every match of a line (rg --count-matches) =="
against_grep "long lines, plain" 0.5 1.0 "" "" "--count-matches" "printf" 1 "$long"
against_grep "long lines, ignore case" 0.5 1.0 "-i" "-i" "--count-matches -i" "printf" 1 "$long"
echo
if [ "${VX_BENCH_ONLY:-}" = file ]; then
  echo "targets missed: $failures; count mismatches: $mismatches"
  exit 0
fi
regex_cases
memory_cases
echo "== many files =="
against_read "plain" 1.25 "" "" "printf" 1
against_read "ignore case" - "-i" "-i" "printf" 1
against_read "regex" 1.5 "-x" "-E" "uint[0-9]+_t" 0
lts=()
for _ in $(seq "$rounds"); do lts+=("$(field seconds "$(run_vx -L x "$(winpath "$tree")")")"); done
printf '%-22s %8.3f s to list %s folders (the finder alone, no file opened)\n' "listing" \
  "$(printf '%s\n' "${lts[@]}" | median)" "$(find "$tree" -type d | wc -l)"
echo
# Replace cases (their own script, on a private copy of the corpus).
bash "$root/bench/run-swap-bench.sh" || failures=$((failures + 1))
echo
echo "targets missed: $failures; count mismatches: $mismatches"
[ "$mismatches" = 0 ]
