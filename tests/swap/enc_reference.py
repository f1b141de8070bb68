#!/usr/bin/env python3
"""Independent reference for searches and replacements in text files of any encoding.

  enc_reference.py make DIR               writes the corpus: the same sentences in every encoding
  enc_reference.py search DIR OPTS TEXT   prints "name:line:matches" for every matching line
  enc_reference.py replace DIR OPTS TEXT REPL OUT
                                          writes every file of DIR into OUT as the replace run
                                          must leave it

OPTS: any of i (ignore case), w (whole word), or "-". A file is decoded (byte-order mark, else
UTF-8 when its bytes are UTF-8, else code page 1252), searched and replaced as text, and
encoded back in its own encoding; a legacy file whose replacement cp1252 cannot hold is left
as it was. Ignore case pairs ASCII letters everywhere and the Latin-1 letters in UTF-8 and
UTF-16 files; whole word takes ASCII letters, digits and _ as word characters everywhere, and
in UTF-8 and UTF-16 files every character from U+00C0 on but the multiplication and division
signs and the punctuation, symbol and space blocks.
"""
import os
import sys

SENTENCES = [
    'Le café est très bon, la crème brûlée aussi; naïve Zoë à l\'école.',
    'CAFÉ Café café cafés décafé',
    'Größe Straße ÄÖÜ äöü STRASSE straße',
    'Привет, мир! мир миру Мир',
    'Καλημέρα κόσμε, Ωμέγα ωμέγα ΩΜΈΓΑ',
    '中文字符 你好世界 中文',
    'plain ascii line with foo, foobar and foo_bar',
    'x×y÷z ×÷ à-la-carte',
]
HEADER = ('An ASCII header line, long enough for the text check of the program (which reads the first 128 bytes '
          'of a file) to see nothing but ASCII in a legacy file.')


def encode(text, enc):
    if enc == 'legacy':
        return text.encode('cp1252')
    if enc == 'utf8':
        return text.encode('utf-8')
    if enc == 'utf8bom':
        return b'\xef\xbb\xbf' + text.encode('utf-8')
    if enc == 'utf16le':
        return b'\xff\xfe' + text.encode('utf-16-le')
    return b'\xfe\xff' + text.encode('utf-16-be')


def decode(data):
    if data.startswith(b'\xff\xfe'):
        return data[2:].decode('utf-16-le'), 'utf16le'
    if data.startswith(b'\xfe\xff'):
        return data[2:].decode('utf-16-be'), 'utf16be'
    if data.startswith(b'\xef\xbb\xbf'):
        return data[3:].decode('utf-8'), 'utf8bom'
    try:
        return data.decode('utf-8'), 'utf8'
    except UnicodeDecodeError:
        return data.decode('cp1252'), 'legacy'


def make(d):
    os.makedirs(d, exist_ok=True)
    for enc in ('legacy', 'utf8', 'utf8bom', 'utf16le', 'utf16be'):
        lines = [HEADER] + SENTENCES
        if enc == 'legacy':
            lines = [s for s in lines if all(ord(c) < 128 or c.encode('cp1252', 'ignore') for c in s)]
        eol = '\r\n' if enc.startswith('utf16') or enc == 'legacy' else '\n'
        open(os.path.join(d, enc + '.txt'), 'wb').write(encode(eol.join(lines) + eol, enc))


def is_word(c, utf):
    o = ord(c)
    if o < 128:
        return c.isascii() and (c.isalnum() or c == '_')
    if not utf or o < 0xC0 or o in (0xD7, 0xF7, 0xFEFF):
        return False
    blocks = [(0x2000, 0x2BFF), (0x3000, 0x303F), (0xFE30, 0xFE4F), (0xFF00, 0xFF0F), (0xFF1A, 0xFF20),
              (0xFF3B, 0xFF40), (0xFF5B, 0xFF65), (0xFFF0, 0xFFFF), (0x1F000, 0x1FAFF)]
    return not any(a <= o <= b for a, b in blocks)


def fold(c, utf):
    o = ord(c)
    if c.isascii():
        return c.lower()
    if utf and (0xC0 <= o <= 0xDE) and o != 0xD7:
        return chr(o + 0x20)
    return c


def matches(line, key, opts, utf):
    """Start positions of the accepted matches, left to right, never overlapping."""
    found, i, prev_end = [], 0, -1
    k = len(key)
    cmp_key = [fold(c, utf) for c in key] if 'i' in opts else list(key)
    while i + k <= len(line):
        part = line[i:i + k]
        same = ([fold(c, utf) for c in part] if 'i' in opts else list(part)) == cmp_key
        if same and 'w' in opts:
            before = i > 0 and i != prev_end and is_word(line[i - 1], utf)
            after = i + k < len(line) and is_word(line[i + k], utf)
            same = not (before or after)
        if same:
            found.append(i)
            i += k
            prev_end = i
        else:
            i += 1
    return found


def search(d, opts, key):
    for name in sorted(os.listdir(d)):
        text, enc = decode(open(os.path.join(d, name), 'rb').read())
        utf = enc != 'legacy'
        if not utf:
            try:
                key.encode('cp1252')
            except UnicodeEncodeError:
                continue
        for n, line in enumerate(text.split('\n'), 1):
            line = line.lstrip('\r').rstrip('\r')
            m = matches(line, key, opts, utf)
            if m:
                print(f'{name}:{n}:{len(m)}')


def replace(d, opts, key, repl, out):
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(d)):
        data = open(os.path.join(d, name), 'rb').read()
        text, enc = decode(data)
        utf = enc != 'legacy'
        result = data
        try:
            if not utf:
                key.encode('cp1252')
            lines = text.split('\n')
            new = []
            for line in lines:
                # carriage returns at a line's ends are line ends, never searched
                core = line.rstrip('\r')
                head = len(core) - len(core.lstrip('\r'))
                body = core[head:]
                pieces, last = [], 0
                for at in matches(body, key, opts, utf):
                    pieces += [body[last:at], repl]
                    last = at + len(key)
                pieces.append(body[last:])
                new.append(line[:head] + ''.join(pieces) + line[len(core):])
            changed = '\n'.join(new)
            if changed != text:
                result = encode(changed, enc)
        except UnicodeEncodeError:
            result = data  # the text or the replacement has no form in cp1252
        open(os.path.join(out, name), 'wb').write(result)


if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'make':
        make(sys.argv[2])
    elif cmd == 'search':
        search(sys.argv[2], sys.argv[3].replace('-', ''), sys.argv[4])
    else:
        replace(sys.argv[2], sys.argv[3].replace('-', ''), sys.argv[4], sys.argv[5], sys.argv[6])
