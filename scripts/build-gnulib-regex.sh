#!/bin/bash
# build-gnulib-regex.sh GNULIB_TOOL OUTDIR CC — makes OUTDIR/build/gllib/libgnu.a for the mingw host.
set -euo pipefail
tool=$1; out=$2; cc=$3
rm -rf "$out/src" "$out/build"
"$tool" --create-testdir --dir="$out/src" --without-tests regex >/dev/null 2>&1
mkdir -p "$out/build"; cd "$out/build"
"$out/src/configure" --host=x86_64-w64-mingw32 CC="$cc" --disable-threads >configure.log 2>&1 \
  || { tail -30 configure.log; exit 1; }
make -j"$(nproc)" >make.log 2>&1 || { tail -30 make.log; exit 1; }
# A clean include folder: only regex.h, behind a header carrying the build's regex macros,
# so gnulib's other replacement headers never shadow the system's.
mkdir -p "$out/include"
cp "$out/src/gllib/regex.h" "$out/include/gnulib_regex.h"
{
  echo '/* Generated: the GNU regex interface as built from gnulib for this host. */'
  echo '#ifndef VX_GNU_REGEX_H'
  echo '#define VX_GNU_REGEX_H'
  echo '#ifndef _GNU_SOURCE'
  echo '#define _GNU_SOURCE 1'
  echo '#endif'
  grep -E '^#\s*define (re_|reg|_REGEX_)' config.h
  echo '#include <sys/types.h>'
  echo '#include "gnulib_regex.h"'
  echo '#endif'
} > "$out/include/gnu_regex.h"
