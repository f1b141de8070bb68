#!/usr/bin/env python3
"""Which lines a pattern selects: the seeker (seek_grep.exe under Wine) against GNU grep run
natively with LC_ALL=C, on random patterns over random text with long lines.

Usage: regex_differential.py <seek_grep.exe> <wine-run.sh> [count] [seed]
The seed is printed; a failing run is repeated by passing it. Each run draws fresh patterns
(seeded from the clock), so runs together cover many thousands.
"""
import os
import random
import subprocess
import sys
import tempfile
import time

ALPHABET = 'abcAB x-_'


class Gen:
    """Patterns in our syntax, each with its BRE spelling for grep and whether it can match
    the empty string (those are not kept: every line matches them)."""

    def __init__(self, rnd):
        self.r = rnd

    def char(self):
        c = self.r.choice('abcAB x-_')
        return c, c

    def bracket(self):
        r = self.r
        items = r.sample(['a', 'b', 'c', 'A', 'x', ' ', '-', '_', 'a-c', 'A-Z', '0-9'], r.randint(1, 3))
        items = [i for i in items if i != '-'] + (['-'] if '-' in items else [])  # a - last is a member
        body = ('^' if r.random() < 0.35 else '') + ''.join(items)
        return '[' + body + ']'

    def atom(self, depth):
        r = self.r
        k = r.random()
        if k < 0.40:
            c, _ = self.char()
            return c, c, False
        if k < 0.52:
            return '.', '.', False
        if k < 0.67:
            b = self.bracket()
            return b, b, False
        if k < 0.77:
            e = r.choice(['\\w', '\\W'])
            return e, e, False
        if k < 0.85:
            e = r.choice(['\\<', '\\>', '\\b'])
            return e, e, True
        if depth < 2:
            ours, bre, nullable = self.alternation(depth + 1)
            return '\\(' + ours + '\\)', '\\(' + bre + '\\)', nullable
        c, _ = self.char()
        return c, c, False

    def piece(self, depth):
        ours, bre, nullable = self.atom(depth)
        if ours in ('\\<', '\\>', '\\b'):
            return ours, bre, nullable  # no operator on an assertion
        k = self.r.random()
        if any(a in ours for a in ('\\<', '\\>', '\\b')):
            # No * or + over a group holding a word assertion: grep's DFA misbuilds some of
            # those (grep crashes on them); the seeker has the library decide them instead.
            k = max(k, 0.27)
        if k < 0.15:
            return ours + '*', bre + '*', True
        if k < 0.27:
            return ours + '+', bre + '\\+', nullable
        if k < 0.37:
            return ours + '?', bre + '\\?', True
        return ours, bre, nullable

    def branch(self, depth, top):
        r = self.r
        ours, bre, nullable = '', '', True
        if top and r.random() < 0.15:
            ours, bre = '^', '^'
        for _ in range(r.randint(1, 4)):
            o, b, n = self.piece(depth)
            ours, bre, nullable = ours + o, bre + b, nullable and n
        if top and r.random() < 0.15:
            ours, bre = ours + '$', bre + '$'
        return ours, bre, nullable

    def alternation(self, depth):
        n = 1 if self.r.random() < 0.7 else self.r.randint(2, 3)
        parts = [self.branch(depth, depth == 0) for _ in range(n)]
        return ('\\|'.join(p[0] for p in parts), '\\|'.join(p[1] for p in parts),
                any(p[2] for p in parts))

    def pattern(self):
        while True:
            ours, bre, nullable = self.alternation(0)
            if not nullable:
                return ours, bre


def random_text(rnd):
    """Lines of words from the alphabet: mostly short, some of several thousand bytes."""
    lines = []
    for _ in range(rnd.randint(60, 120)):
        length = rnd.choice([0, 1, 3, 8, 20, 60]) if rnd.random() < 0.9 else rnd.randint(1000, 5000)
        lines.append(''.join(rnd.choice(ALPHABET) for _ in range(length)))
    return '\n'.join(lines) + ('\n' if rnd.random() < 0.7 else '')


def grep_lines(pattern, icase, files, cwd):
    args = ['grep', '-n', '-H', '-a'] + (['-i'] if icase else []) + ['--', pattern] + files
    out = subprocess.run(args, cwd=cwd, env=dict(os.environ, LC_ALL='C'), capture_output=True).stdout
    return {':'.join(l.decode(errors='replace').split(':')[:2]) for l in out.splitlines()}


def main():
    exe, winerun = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else int(time.time() * 1000) % 1000000007
    print(f'seed {seed}, {count} patterns')
    rnd = random.Random(seed)
    gen = Gen(rnd)
    with tempfile.TemporaryDirectory() as work:
        files = []
        for i in range(4):
            name = f't{i}.txt'
            with open(os.path.join(work, name), 'w', newline='') as f:
                f.write(random_text(rnd))
            files.append(name)
        with open(os.path.join(work, 'list'), 'w') as f:
            for name in files:
                f.write('Z:' + os.path.join(work, name).replace('/', '\\') + '\n')
        cases = []
        with open(os.path.join(work, 'patterns'), 'w') as f:
            for _ in range(count):
                ours, bre = gen.pattern()
                icase = rnd.random() < 0.3
                cases.append((ours, bre, icase))
                # 0x010: regex; 0x004: no text check (grep -a); 0x001: ignore case
                f.write(f'{0x015 if icase else 0x014}\t{ours}\n')
        t0 = time.time()
        run = subprocess.run([winerun, exe, '-', '@Z:' + os.path.join(work, 'patterns').replace('/', '\\'),
                              os.path.join(work, 'list')], capture_output=True)
        if run.returncode != 0:
            print('seek_grep failed under Wine:', run.stderr.decode(errors='replace')[-2000:])
            return 1
        ours_by = [set() for _ in cases]
        prefix = 'Z:' + work.replace('/', '\\') + '\\'
        for line in run.stdout.decode(errors='replace').splitlines():
            line = line.rstrip('\r')
            n, _, rest = line.partition(':')
            if rest == 'error':
                ours_by[int(n)].add('error')
                continue
            ours_by[int(n)].add(rest.replace(prefix, '', 1))
        t1 = time.time()
        bad = 0
        for i, (ours, bre, icase) in enumerate(cases):
            theirs = grep_lines(bre, icase, files, work)
            if theirs != ours_by[i]:
                bad += 1
                if bad <= 15:
                    only_g = sorted(theirs - ours_by[i])[:3]
                    only_o = sorted(ours_by[i] - theirs)[:3]
                    print(f'MISMATCH {ours!r} (grep {bre!r}{" -i" if icase else ""}): '
                          f'grep only {only_g}, ours only {only_o}')
        print(f'{count - bad} of {count} patterns agree with grep (seed {seed}); '
              f'seeker {t1 - t0:.1f} s, grep {time.time() - t1:.1f} s')
        return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
