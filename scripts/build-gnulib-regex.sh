#!/bin/bash
# build-gnulib-regex.sh GNULIB_TOOL OUTDIR CC [HOST] — makes OUTDIR/build/gllib/libgnu.a with GNU
# regex and the DFA matcher (modules regex and dfa) for HOST (default: the mingw host; "native"
# builds for this machine, for the native build of the core).
set -euo pipefail
tool=$1; out=$2; cc=$3; host=${4:-x86_64-w64-mingw32}
hostopt=(--host="$host")
[ "$host" = native ] && hostopt=()
rm -rf "$out/src" "$out/build"; mkdir -p "$out"
"$tool" --create-testdir --dir="$out/src" --without-tests regex dfa >/dev/null 2>&1
mkdir -p "$out/build"; cd "$out/build"
"$out/src/configure" "${hostopt[@]}" CC="$cc" --disable-threads >configure.log 2>&1 \
  || { tail -30 configure.log; exit 1; }
make -j"$(nproc)" >make.log 2>&1 || { tail -30 make.log; exit 1; }
# The regex library's allocations go to the program's heap for it (search/RegexHeap.cpp): in the
# library and in the growable arrays it uses, each of malloc, calloc, realloc and free (or
# gnulib's replacement of it) becomes the program's function. Where the C library's own regex
# serves (glibc), gnulib builds none and nothing changes.
tools=${host}-
[ "$host" = native ] && tools=
own_heap=0
if "${tools}ar" t gllib/libgnu.a >gllib/members.txt && grep -qx 'regex.o' gllib/members.txt; then
  own_heap=1
  (
    cd gllib
    objs=$(grep -E '^(regex|dynarray_[a-z_]*)\.o$' members.txt)
    "${tools}ar" x libgnu.a $objs
    for o in $objs; do
      renames=()
      undefined=$("${tools}nm" "$o")
      for f in malloc:Malloc calloc:Calloc realloc:Realloc free:Free; do
        for name in "rpl_${f%%:*}" "${f%%:*}"; do
          if grep -qE " U $name\$" <<<"$undefined"; then
            renames+=(--redefine-sym "$name=VxRegex${f##*:}")
            break
          fi
        done
      done
      [ ${#renames[@]} -eq 0 ] || "${tools}objcopy" "${renames[@]}" "$o"
    done
    "${tools}ar" r libgnu.a $objs
    grep -q ' U VxRegexMalloc$' <<<"$("${tools}nm" regex.o)" || { echo "regex.o does not allocate through VxRegexMalloc"; exit 1; }
    rm -f $objs
  )
fi
# A clean include folder: only the regex and DFA interfaces, behind headers carrying the build's
# macros, so gnulib's other replacement headers never shadow the system's.
mkdir -p "$out/include"
cp "$out/src/gllib/regex.h" "$out/include/gnulib_regex.h"
{
  echo '/* Generated: the GNU regex interface as built from gnulib for this host. */'
  echo '#ifndef VX_GNU_REGEX_H'
  echo '#define VX_GNU_REGEX_H'
  echo '#ifndef _GNU_SOURCE'
  echo '#define _GNU_SOURCE 1'
  echo '#endif'
  grep -E '^#\s*define (re_|reg|_REGEX_)' config.h || true
  echo "#define VX_REGEX_OWN_HEAP $own_heap"
  echo '#include <sys/types.h>'
  echo '#include "gnulib_regex.h"'
  echo '#endif'
} > "$out/include/gnu_regex.h"
# dfa.h reads <regex.h> and "idx.h": both are given here, the first as the regex built above.
echo '#include "gnu_regex.h"' > "$out/include/regex.h"
cp "$out/src/gllib/idx.h" "$out/src/gllib/dfa.h" "$out/src/gllib/localeinfo.h" "$out/include/"
# The DFA's locale record holds wint_t, which gnulib widens to 32 bits where the C library's is
# 16 bits (mingw). Code built against the clean folder must see the record as the library does:
# it gets the same wint_t while the DFA's headers are read, and a check of the record's size.
widened=0
grep -q 'define wint_t rpl_wint_t' gllib/wchar.h && widened=1
printf '#include <config.h>\n#include "localeinfo.h"\nint vx_localeinfo_size = sizeof (struct localeinfo);\n' > localeinfo-size.c
infosize=$("$cc" -I. -Igllib -I"$out/src/gllib" -S -o - localeinfo-size.c | awk '/^vx_localeinfo_size:/ { getline; print $2; exit }')
[ -n "$infosize" ] || { echo "could not read the DFA's locale record size"; exit 1; }
{
  echo '/* Generated: the gnulib DFA matcher as built for this host. */'
  echo '#ifndef VX_GNU_DFA_H'
  echo '#define VX_GNU_DFA_H'
  echo '#include "gnu_regex.h"'
  echo '#if defined(__cplusplus) && !defined(_Noreturn)'
  echo '#define _Noreturn __attribute__((__noreturn__))'
  echo '#endif'
  echo '#ifndef _GL_ATTRIBUTE_PURE'
  echo '#define _GL_ATTRIBUTE_PURE'
  echo '#endif'
  echo '#ifndef FLEXIBLE_ARRAY_MEMBER'
  echo '#define FLEXIBLE_ARRAY_MEMBER'
  echo '#endif'
  echo '#include <wchar.h>'
  if [ "$widened" = 1 ]; then
    echo 'typedef unsigned int vx_gnulib_wint_t;'
    echo '#define wint_t vx_gnulib_wint_t'
  fi
  echo '#include "dfa.h"'
  echo '#include "localeinfo.h"'
  if [ "$widened" = 1 ]; then echo '#undef wint_t'; fi
  echo '#ifdef __cplusplus'
  echo "static_assert(sizeof(struct localeinfo) == $infosize, \"the DFA's locale record as the library was built with it\");"
  echo '#endif'
  echo '#endif'
} > "$out/include/gnu_dfa.h"
