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
