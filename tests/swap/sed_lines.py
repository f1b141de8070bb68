#!/usr/bin/env python3
# GNU sed run natively on the lines as the replace engine reads them: a line feed ends a line,
# the carriage returns right before it belong to the line end and those right after it are
# skipped; so sed sees each line's text alone and every CR and LF comes back where it was.
# GNU sed steps over an empty match by one byte, also inside a UTF-8 character, where the
# program steps by whole characters: given the (ASCII) replacement, the copies sed put between
# the bytes of one character, those right before a continuation byte, are taken out again.
# Usage: sed_lines.py LOCALE EXPRESSION FILE [REPLACEMENT]  (the result goes to standard output)
import os
import re
import subprocess
import sys

locale, expr, path = sys.argv[1:4]
inside = sys.argv[4].encode() if len(sys.argv) > 4 and 'UTF-8' in locale.upper() else None
data = open(path, 'rb').read()
parts = []  # (before, text, after) per line
pos, after_lf = 0, False
while pos < len(data):
    lf = data.find(b'\n', pos)
    end = len(data) if lf < 0 else lf
    start = pos
    if after_lf:
        while start < end and data[start:start + 1] == b'\r':
            start += 1
    stop = end
    if lf >= 0:
        while stop > start and data[stop - 1:stop] == b'\r':
            stop -= 1
    after = data[stop:end + (1 if lf >= 0 else 0)]
    if lf < 0 and start == end:  # only skipped CRs after the last line feed: no line
        parts.append((data[pos:end], None, b''))
    else:
        parts.append((data[pos:start], data[start:stop], after))
    pos, after_lf = end + 1, True
texts = [p[1] for p in parts if p[1] is not None]
env = dict(os.environ, LC_ALL=locale)
out = subprocess.run(['sed', expr], input=b''.join(t + b'\n' for t in texts), env=env,
                     stdout=subprocess.PIPE, check=True).stdout
if inside:
    out = re.sub(re.escape(inside) + b'(?=[\x80-\xbf])', b'', out)
out = out.split(b'\n')
result, k = bytearray(), 0
for before, text, after in parts:
    result += before
    if text is not None:
        result += out[k]
        k += 1
    result += after
sys.stdout.buffer.write(bytes(result))
