#!/bin/bash
# Checks the compiled help file: every topic the program opens is inside it, every help source
# made it in, and every link between pages (and every contents/index entry) points at a page
# that is inside.
# usage: check_chm.sh Vextrace.chm help-source-folder
set -u
chm=$1 src=$2
fail=0
bad() { echo "FAIL: $*"; fail=1; }

[ -f "$chm" ] || { echo "FAIL: no archive $chm"; exit 1; }
# chmls prints "<section> <offset> <size>  <name>" per entry; keep the names, lower-cased
# (names in a .chm are looked up without regard to case).
names=$(chmls "$chm" 2>/dev/null | awk '$1 ~ /^[0-9]+$/ && NF >= 4 { print tolower($4) }')
[ -n "$names" ] || { echo "FAIL: chmls listed nothing"; exit 1; }
has() { grep -qxF "$(echo "$1" | tr 'A-Z\\' 'a-z/')" <<<"$names"; }

# The topics that the program's windows open, exactly as they name them.
topics=(
  'The_main_window.htm'
  'Misc\Specifying_file_specs_and_search_directories.htm'
  'Find_directory_and_file_window.htm'
  'Find_and_replace_window.htm'
  'Commit_window.htm'
  'Configure_output_list_window.htm'
  'Choose_text_editor_window.htm'
)
for t in "${topics[@]}"; do
  has "/HTML_Files/$t" || bad "topic $t is missing"
done
for f in '/#SYSTEM' '/Vextrace.hhc' '/Vextrace.hhk'; do
  has "$f" || bad "$f is missing"
done

# Every source page and stylesheet is in the archive.
while IFS= read -r f; do
  has "/${f#$src/}" || bad "source ${f#$src/} did not make it into the archive"
done < <(find "$src/HTML_Files" -type f \( -name '*.htm' -o -name '*.css' \))

# Every relative link of every page resolves to a file in the archive.
while IFS= read -r page; do
  rel=${page#$src/}
  dir=$(dirname "$rel")
  while IFS= read -r link; do
    link=${link%%#*}
    [ -z "$link" ] && continue
    case "$link" in http:*|https:*|mailto:*) continue ;; esac
    path="$dir/$link"
    # fold "x/../" away
    while [[ $path == *"/../"* ]]; do path=$(sed -E 's#[^/]+/\.\./##' <<<"$path"); done
    has "/$path" || bad "$rel links to $link, which is not in the archive"
  done < <(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="//; s/"$//')
  grep -qi '<title>[^<]' "$page" || bad "$rel has no title"
done < <(find "$src/HTML_Files" -type f -name '*.htm')

# Contents and index entries name pages that are inside.
for f in "$src/Vextrace.hhc" "$src/Vextrace.hhk"; do
  while IFS= read -r local; do
    has "/$local" || bad "$(basename "$f") names $local, which is not in the archive"
  done < <(grep -oE 'name="Local" value="[^"]*"' "$f" | sed -E 's/.*value="//; s/"$//')
done

[ $fail = 0 ] && echo "archive OK: $(wc -l <<<"$names") entries"
exit $fail
