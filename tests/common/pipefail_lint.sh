#!/bin/bash
# Under `pipefail` a pipe into a reader that may stop before the writer ends (head, grep -q, -m or
# -l) fails whenever the writer is still writing: the writer dies of SIGPIPE and the pipe's status
# is 141. Lists every such pipe in the shell scripts of the source tree.
# usage: pipefail_lint.sh <source root>
set -u
root=$1
scripts() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard -- '*.sh'
  else
    (cd "$root" && find . \( -path './build*' -o -name '.*' -a ! -name . \) -prune -o -name '*.sh' -print0)
  fi
}
found=0
while IFS= read -r -d '' f; do
  grep -qE '^[^#]*set (-[a-zA-Z]*o|-o) pipefail' "$root/$f" || continue
  # a pipe (not ||) into such a reader, outside comments
  if grep -nE '^[^#]*([^|]|^)\|[[:space:]]*(head([[:space:];|)]|$)|grep[[:space:]]+(-[a-zA-Z]*[qml]|--quiet|--max-count|--files-with))' "$root/$f"; then
    echo "^ $f: a pipe into a reader that may stop before the writer ends, under pipefail"
    found=1
  fi
done < <(scripts)
[ $found = 0 ] && echo "no pipe into an early-stopping reader under pipefail"
exit $found
