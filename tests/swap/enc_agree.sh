#!/bin/bash
# Searches and replacements of the real finder and engine (vxbench.exe under Wine) over the same
# sentences in the legacy code page, UTF-8, UTF-8 with a byte-order mark and UTF-16 LE and BE,
# against an independent reference that decodes, replaces and encodes (enc_reference.py): the
# matching lines and the rewritten files must agree byte for byte, and a kept-backup run rolled
# back must give back every original.
# Usage: enc_agree.sh <vxbench.exe> <wine-run.sh>
set -euo pipefail
exe=$1; winerun=$2
here=$(cd "$(dirname "$0")" && pwd)
ref() { python3 "$here/enc_reference.py" "$@"; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
win() { echo "Z:$(echo "$1" | tr / '\\')"; }
vx() { "$winerun" "$exe" "$@" 2>&1 | tr -d '\r'; }
flags() { local f="" o=$1; [[ $o == *i* ]] && f="$f -i"; [[ $o == *w* ]] && f="$f -w"; echo "$f"; }

status=0
# <options: i, w or -> <text> <replacement>
check() {
  local opts=$1 text=$2 repl=$3 d=$work/files bad=0 f
  rm -rf "$d" "$work/want" "$work/orig"; ref make "$d"; cp -r "$d" "$work/orig"
  ref search "$d" "$opts" "$text" > "$work/want.lines"
  vx -P $(flags "$opts") "$text" "$(win "$d")" > "$work/got.raw"
  grep -v '^files=' "$work/got.raw" | sort > "$work/got.lines" || true
  if ! cmp -s "$work/want.lines" "$work/got.lines"; then
    echo "SEARCH MISMATCH '$text' ($opts):"
    diff "$work/want.lines" "$work/got.lines" > "$work/diff" || true; head -10 "$work/diff"; bad=1
  fi
  ref replace "$d" "$opts" "$text" "$repl" "$work/want"
  vx -r "$repl" $(flags "$opts") "$text" "$(win "$d")" > "$work/out"
  for f in "$work/want"/*; do
    if ! cmp -s "$f" "$d/$(basename "$f")"; then
      echo "REPLACE MISMATCH '$text' -> '$repl' ($opts): $(basename "$f") $(cmp "$f" "$d/$(basename "$f")" 2>&1 | sed -n 1p)"
      bad=1
    fi
  done
  if [ "$(ls "$d" | wc -l)" != "$(ls "$work/want" | wc -l)" ]; then echo "LEFTOVER FILES: $(ls "$d")"; bad=1; fi
  rm -rf "$d"; cp -r "$work/orig" "$d"
  vx -r "$repl" -k $(flags "$opts") "$text" "$(win "$d")" > /dev/null
  vx -U "$(win "$d")" > /dev/null
  if ! diff -r "$work/orig" "$d" > /dev/null; then echo "ROLLBACK DIFFERS '$text' ($opts)"; bad=1; fi
  [ $bad = 0 ] && echo "ok '$text' -> '$repl' ($opts): $(wc -l < "$work/want.lines") lines; $(cat "$work/out")" || status=1
}
check - 'café' 'thé'
check i 'café' 'THÉ'
check i 'straße' 'Strasse'
check w 'мир' 'world'
check iw 'à' 'a'
check - 'foo' 'Ωμέγα'
check w 'foo' '中文'
check - 'Ωμέγα' 'omega'
check i 'ωμέγα' 'x'
check - '中文' '汉语'
check - '×' '*'
check w 'x' 'X'
exit $status
