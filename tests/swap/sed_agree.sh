#!/bin/bash
# Replace runs of the real finder and engine (vxbench.exe -r under Wine) against GNU sed run
# natively on the same awkward files (in the C locale, UTF-8 files in C.UTF-8), byte for byte; then a kept-backup run rolled back
# (vxbench -U) must give back every original byte for byte.
# Usage: sed_agree.sh <vxbench.exe> <wine-run.sh>
set -euo pipefail
exe=$1; winerun=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
vx() { "$winerun" "$exe" "$@" 2>&1 | tr -d '\r'; }

# The files: line-end styles, no final line break, a 3 MB line, matches straddling the 16 KB
# and 256 KB reads, UTF-8 with and without a byte-order mark (no NULs: sed searches past them).
make_files() {
  local d=$1
  mkdir -p "$d"
  printf 'foo bar\r\nbar foo\r\n' > "$d/crlf.txt"
  printf 'foo bar\nbar foo\nnone\n' > "$d/lf.txt"
  printf 'a foo\rb foo\rc Foo\n' > "$d/cr.txt"
  printf 'foo\r\nfoo\nfoo\rfoo\r\r\nFOO\n\r\rfoo\n\r' > "$d/mixed.txt"
  printf 'x\nfoo_x foo' > "$d/nofinal.txt"
  printf '\xef\xbb\xbfcaf\xc3\xa9 foo\n\xc3\xa9foo\xc3\xa9\n' > "$d/bom.txt"
  printf 'na\xc3\xafve foo\xe2\x82\xac b12x b3x\n' > "$d/utf8.txt"
  python3 - "$d" <<'PY'
import sys
d = sys.argv[1]
line = bytearray(b'a' * (3 << 20))
for at in (0, 16383, 262143, 1 << 20, len(line) - 3):
    line[at:at + 3] = b'foo'
open(d + '/long.txt', 'wb').write(b'head foo\n' + bytes(line) + b'\r\ntail foo')
s = bytearray()
while len(s) < 600000:
    s += b'x' * 97 + b'\r\n'
for at in (16382, 262142, 524286):
    s[at:at + 3] = b'foo'
open(d + '/blocks.txt', 'wb').write(bytes(s) + b'foo')
PY
}

status=0
# <name> <vxbench options> <sed expression> <text> <replacement>
check() {
  local name=$1 opts=$2 expr=$3 text=$4 repl=$5 d=$work/$1 f loc bad=0
  make_files "$d"
  cp -r "$d" "$work/orig"
  vx -r "$repl" $opts "$text" "$(win "$d")" > "$work/out"
  for f in "$work/orig"/*; do
    # UTF-8 files are read as UTF-8 (whole word takes their letters as word characters), the
    # others byte by byte.
    loc=C; case $(basename "$f") in bom.txt|utf8.txt) loc=C.UTF-8 ;; esac
    LC_ALL=$loc sed "$expr" "$f" > "$work/want"
    if ! cmp -s "$work/want" "$d/$(basename "$f")"; then
      echo "MISMATCH $name: $(basename "$f") $(cmp "$work/want" "$d/$(basename "$f")" 2>&1 | sed -n 1p)"
      bad=1
    fi
  done
  if [ "$(ls "$d" | wc -l)" != "$(ls "$work/orig" | wc -l)" ]; then echo "LEFTOVER FILES $name: $(ls "$d")"; bad=1; fi
  # Again with backups, rolled back.
  rm -rf "$d"; cp -r "$work/orig" "$d"
  vx -r "$repl" -k $opts "$text" "$(win "$d")" > /dev/null
  vx -U "$(win "$d")" > /dev/null
  if ! diff -r "$work/orig" "$d" > /dev/null; then echo "ROLLBACK DIFFERS $name"; bad=1; fi
  rm -rf "$work/orig"
  [ $bad = 0 ] && echo "ok $name: $(cat "$work/out")" || status=1
}
check plain "" 's/foo/X/g' foo X
check empty "" 's/foo//g' foo ""
check longer "" 's/foo/<replaced text>/g' foo "<replaced text>"
check icase "-i" 's/foo/bar/gI' foo bar
check word "-w" 's/\bfoo\b/W/g' foo W
check regex "-x" 's/b[0-9][0-9]*x/R/g' 'b[0-9]+x' R

# Regex replacements with empty matches and groups, compared line by line (sed_lines.py):
# the pattern in the program's syntax, the same in sed's BRE (+ and ? written \+ and \?).
# In the UTF-8 file an empty match is never taken between the bytes of one character, where
# sed takes one (sed_lines.py takes those out of sed's result).
make_regex_files() {
  local d=$1
  mkdir -p "$d"
  printf 'foo bar\nbaaac abc\n\n  indented xx\nlast' > "$d/lf.txt"
  printf 'foo bar\r\n\r\nabc  x\r\nxox oo\r\n' > "$d/crlf.txt"
  printf 'foo\r\nab\nfoo\rbar\r\r\nxx\n\r\rfoo\n\r' > "$d/mixed.txt"
  printf 'caf\xc3\xa9 foo\n\xc3\xa9t\xc3\xa9 x\n\xe2\x82\xacoo\xc3\xa9\n' > "$d/utf8.txt"
}
# <name> <pattern> <sed BRE> <replacement> [<sed's replacement> [ascii]]: the replacement in
# sed's form where it differs (the program's \& is sed's &); "ascii" leaves out the UTF-8 file
# (word boundaries next to non-ASCII letters are read as bytes by the program, as characters
# by sed).
rcheck() {
  local name=$1 pat=$2 bre=$3 repl=$4 srepl=${5:-$4} only=${6:-} d=$work/$1 f loc bad=0
  make_regex_files "$d"
  [ "$only" = ascii ] && rm "$d/utf8.txt"
  cp -r "$d" "$work/orig"
  vx -r "$repl" -x "$pat" "$(win "$d")" > "$work/out"
  for f in "$work/orig"/*; do
    loc=C; [ "$(basename "$f")" = utf8.txt ] && loc=C.UTF-8
    python3 "$here/sed_lines.py" "$loc" "s/$bre/$srepl/g" "$f" "$repl" > "$work/want"
    if ! cmp -s "$work/want" "$d/$(basename "$f")"; then
      echo "MISMATCH $name: $(basename "$f") $(cmp "$work/want" "$d/$(basename "$f")" 2>&1 | sed -n 1p)"
      bad=1
    fi
  done
  rm -rf "$work/orig"
  [ $bad = 0 ] && echo "ok $name: $(cat "$work/out")" || status=1
}
rcheck line-start '^' '^' '# '
rcheck line-end '$' '$' ';'
rcheck empty-line '^$' '^$' 'E'
rcheck star-x 'x*' 'x*' '-'
rcheck star-o 'o*' 'o*' '0'
rcheck plus-a 'a+' 'a\+' 'A'
rcheck opt-b 'ab?' 'ab\?' '_'
rcheck boundary '\b' '\b' '|' '|' ascii
rcheck alt-empty 'a\|' 'a\|' '<>'
rcheck group '\(fo\|x\)o*' '\(fo\|x\)o*' 'G'
# Replacements that refer to the match: groups swapped, the whole match, a backslash, a group
# that did not take part, empty groups.
rcheck swap-groups '\([a-z]+\) \([a-z]+\)' '\([a-z]\+\) \([a-z]\+\)' '\2 \1'
rcheck whole-match 'o+' 'o\+' '[\&]' '[&]'
rcheck backslash 'a' 'a' '\\' '\\'
rcheck unused-group '\(a\)\|\(x\)' '\(a\)\|\(x\)' '<\1|\2>'
rcheck empty-group '\(x*\)\(o*\)' '\(x*\)\(o*\)' '\2\1.' '\2\1.' ascii
rcheck literal-amp 'b' 'b' '&' '\&'
exit $status
