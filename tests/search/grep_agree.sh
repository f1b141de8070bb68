#!/bin/bash
# Compares the seeker's matching lines with GNU grep's on a corpus of real text files.
# Usage: grep_agree.sh <seek_grep.exe> <wine-run.sh> <corpus dir>
set -euo pipefail
exe=$1; winerun=$2; corpus=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
# Text files only (no NUL bytes), as grep sees them.
# sed reads all its input: head would end the pipe early and fail it under pipefail.
(cd "$corpus" && LC_ALL=C grep -rlI . . | sort) | sed -n "1,400p" > "$work/files"
sed "s|^\./|Z:$corpus/|; s|/|\\\\|g" "$work/files" > "$work/list"
status=0
check() {  # <options word> <grep flags> <text>
  local opt=$1 flags=$2 text=$3
  (cd "$corpus" && LC_ALL=C xargs -d '\n' grep -n -H -a $flags -- "$text" < "$work/files" || true) \
    | sed -E 's|^\./([^:]*):([0-9]+):.*|\1:\2|' | sort > "$work/grep.out"
  "$winerun" "$exe" "$opt" "$text" "$work/list" 2>/dev/null | tr -d '\r' \
    | sed -E "s|^Z:||; s|\\\\|/|g; s|^$corpus/||" | sort > "$work/seek.out" \
    || { echo "seek_grep failed under Wine for '$text'"; status=1; return; }
  if ! cmp -s "$work/grep.out" "$work/seek.out"; then
    echo "MISMATCH for '$text' ($flags):"; diff "$work/grep.out" "$work/seek.out" | head -20
    status=1
  else
    echo "ok '$text' $flags: $(wc -l < "$work/grep.out") lines ($(grep -c . "$work/files") files)"
  fi
}
# 0x004 = no text check (grep -a reads every file as text); 0x001 = ignore case.
check 0x004 "-F" "return"
check 0x004 "-F" "_GL_"
check 0x004 "-F" "if (x"
check 0x005 "-F -i" "ReTuRn"
check 0x005 "-F -i" "errno"
check 0x005 "-F -i" "Copyright (C)"
exit $status
