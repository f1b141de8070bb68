#!/bin/bash
# Compares the seeker's matching lines with GNU grep's on a corpus of real text files.
# Usage: grep_agree.sh <seek_grep.exe> <wine-run.sh> <corpus dir>
set -euo pipefail
exe=$1; winerun=$2; corpus=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
# Text files only (no NUL bytes), as grep sees them. (head reads a file, never the end of a pipe:
# under pipefail sort would die of SIGPIPE whenever head stops first.)
(cd "$corpus" && LC_ALL=C grep -rlI . .) | LC_ALL=C sort > "$work/all"
head -400 "$work/all" > "$work/files"
sed "s|^\./|Z:$corpus/|; s|/|\\\\|g" "$work/files" > "$work/list"
status=0
check() {  # <options word> <grep flags> <text>
  local opt=$1 flags=$2 text=$3
  (cd "$corpus" && LC_ALL=C xargs -d '\n' grep -n -H -a $flags -- "$text" < "$work/files" || true) \
    | sed -E 's|^\./([^:]*):([0-9]+):.*|\1:\2|' | sort > "$work/grep.out"
  if ! "$winerun" "$exe" "$opt" "$text" "$work/list" > "$work/seek.raw" 2> "$work/seek.err"; then
    echo "seek_grep failed under Wine for '$text':"; cat "$work/seek.err"; status=1; return
  fi
  tr -d '\r' < "$work/seek.raw" | sed -E "s|^Z:||; s|\\\\|/|g; s|^$corpus/||" | sort > "$work/seek.out"
  if ! cmp -s "$work/grep.out" "$work/seek.out"; then
    echo "MISMATCH for '$text' ($flags):"
    diff "$work/grep.out" "$work/seek.out" > "$work/diff" || true; head -20 "$work/diff"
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
