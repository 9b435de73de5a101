#!/usr/bin/env python3
"""Fails when a test file keeps code outside the namespace named after the file.

CI compiles each test program in batches of files (TINSMITH_UNITY_TESTS), so two files of one
folder share a translation unit, and their file-local helpers, constants and fixtures (kPi, Row,
MakeTab, ...) would collide. Each tests/<folder>/<name>_test.cpp therefore holds its code in
`namespace <name>_test {` ... `}  // namespace <name>_test`, the closing line last. Only includes,
other preprocessor lines, comments and declarations shared with another file of the folder (a
named namespace of their own) may stand before it. The everyday build compiles file by file, so
without this check a collision would first show in CI.
"""
import os
import re
import sys

ROOT = os.environ.get('TINSMITH_ROOT') or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOT_PROGRAMS = {'support', 'fuzz', 'consumer', 'structure'}
CODE_BEFORE = re.compile(r'^(?:namespace\s*\{|static\s|TEST|constexpr\s|const\s|using\s|struct\s|class\s|[A-Za-z_][\w:<>,\s\*&]*\()')


def test_files():
    tests = os.path.join(ROOT, 'tests')
    for folder in sorted(os.listdir(tests)):
        path = os.path.join(tests, folder)
        if folder in NOT_PROGRAMS or not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith('_test.cpp'):
                yield os.path.join(path, name)


def problems(path):
    stem = os.path.basename(path)[:-len('.cpp')]
    lines = open(path, encoding='utf-8').read().split('\n')
    opening = 'namespace %s {' % stem
    closing = '}  // namespace %s' % stem
    if opening not in lines:
        return ['does not open `%s`' % opening]
    start = lines.index(opening)
    found = []
    depth = 0
    for number, line in enumerate(lines[:start], 1):
        # A named namespace shared with another file of the folder may stand before the opening.
        if depth == 0 and CODE_BEFORE.match(line) and not re.match(r'^namespace \w+ \{', line):
            found.append('line %d stands before `%s`: %s' % (number, opening, line.strip()))
        depth += line.count('{') - line.count('}')
    body = [line for line in lines if line.strip()]
    if body[-1] != closing:
        found.append('the last line is not `%s`' % closing)
    return found


def main():
    failed = 0
    for path in test_files():
        for problem in problems(path):
            print('%s: %s' % (os.path.relpath(path, ROOT), problem))
            failed += 1
    if failed:
        print('%d problem(s): each test file keeps its code in the namespace named after it' % failed)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
