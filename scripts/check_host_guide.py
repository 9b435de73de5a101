#!/usr/bin/env python3
"""Fails when docs/host-guide.md and the examples it shows part ways.

Two kinds of block of the guide are checked:
  - a fenced block right after a line <!-- output: PROGRAM --> holds lines PROGRAM prints; the
    blocks of one program, in the guide's order, must be exactly what it prints when run (so a
    changed figure, a dropped step or a new line fails);
  - a fenced ```c block is an excerpt of an example: its lines, stripped of their indent, must
    follow one another in one of the files of examples/guide.
Run with --bin DIR, the folder holding the built guide programs (ctest passes it).
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.environ.get('TINSMITH_ROOT') or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GUIDE = os.path.join(ROOT, 'docs', 'host-guide.md')
EXAMPLES = os.path.join(ROOT, 'examples', 'guide')
MARK = re.compile(r'^<!-- output: (\w+) -->$')


def blocks(lines):
    """(kind, program, body lines) of each fenced block; kind 'output', 'c' or None."""
    i, pending = 0, None
    while i < len(lines):
        m = MARK.match(lines[i].strip())
        if m:
            pending = m.group(1)
            i += 1
            continue
        if lines[i].startswith('```'):
            info = lines[i][3:].strip()
            j = i + 1
            while j < len(lines) and not lines[j].startswith('```'):
                j += 1
            body = lines[i + 1:j]
            if pending:
                yield 'output', pending, body
            elif info == 'c':
                yield 'c', None, body
            pending = None
            i = j + 1
            continue
        if lines[i].strip():
            pending = None
        i += 1


def squeeze(lines):
    return [l.strip() for l in lines if l.strip()]


def contains_run(haystack, needle):
    n = len(needle)
    return any(haystack[k:k + n] == needle for k in range(len(haystack) - n + 1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--bin', required=True)
    args = parser.parse_args()
    lines = open(GUIDE, encoding='utf-8').read().split('\n')
    shown, excerpts = {}, []
    for kind, program, body in blocks(lines):
        if kind == 'output':
            shown.setdefault(program, []).extend(body)
        elif kind == 'c':
            excerpts.append(body)
    errors = []
    if not shown:
        errors.append('the guide shows no output of any example')
    for program, expected in shown.items():
        path = os.path.join(args.bin, program)
        run = subprocess.run([path], capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            errors.append(f'{program} failed ({run.returncode}): {run.stderr.strip()}')
            continue
        printed = run.stdout.rstrip('\n').split('\n')
        if printed != expected:
            errors.append(f'{program} prints what the guide does not show:')
            for k in range(max(len(printed), len(expected))):
                got = printed[k] if k < len(printed) else '(nothing)'
                want = expected[k] if k < len(expected) else '(nothing)'
                if got != want:
                    errors.append(f'  line {k + 1}: prints  {got}')
                    errors.append(f'  line {k + 1}: guide   {want}')
    sources = {}
    for name in sorted(os.listdir(EXAMPLES)):
        sources[name] = squeeze(open(os.path.join(EXAMPLES, name), encoding='utf-8').read().split('\n'))
    for body in excerpts:
        needle = squeeze(body)
        if needle and not any(contains_run(text, needle) for text in sources.values()):
            errors.append('a code excerpt of the guide is in no example: ' + needle[0])
    for e in errors:
        print(e)
    if errors:
        return 1
    print(f'check_host_guide: {len(shown)} examples print what the guide shows; {len(excerpts)} excerpts found')
    return 0


if __name__ == '__main__':
    sys.exit(main())
