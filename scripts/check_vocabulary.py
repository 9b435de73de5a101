#!/usr/bin/env python3
"""Fails when src/ grows a habit the library has one vocabulary for.

Two things are checked against scripts/vocabulary_baseline.txt, the list of what is left today:
  * a double[3] parameter of a function declared in a src header (points and vectors travel as
    TWPoint3/TWVector3/TWDirection3; a three-double array stays only where a named signature or a
    kernel record carries one). One baseline line per parameter:
        array <path> <function> <parameter> <kind>
    kind is 'signature' (the named signature carries the array and keeps it) or 'internal'
    (an internal helper still to move onto the point types).
  * a bare code of the families named once in the headers: the sheet-metal marker values
    (sheetmetal/marker_attributes.h), the 'none' token 44 (base/common.h), the corner closure and
    treatment codes, the hem types and the contour flange's end codes (sheetmetal/feature_codes.h).
    One baseline line per file, family and value, with the number of bare uses left:
        code <path> <family> <value> <count>
A new parameter or more bare uses than listed fail. Lines that no longer match anything are
reported so that the list shrinks: --update rewrites the baseline without them (it never adds).
"""
import os
import re
import sys

ROOT = os.environ.get('TINSMITH_ROOT') or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASELINE = os.path.join('scripts', 'vocabulary_baseline.txt')

# The headers that define a family's names may spell its values.
DEFINERS = {
    'marker': 'src/sheetmetal/marker_attributes.h',
    'none': 'src/base/common.h',
    'closure': 'src/sheetmetal/feature_codes.h',
    'treatment': 'src/sheetmetal/feature_codes.h',
    'hem': 'src/sheetmetal/feature_codes.h',
    'endextension': 'src/sheetmetal/feature_codes.h',
    'endcode': 'src/sheetmetal/feature_codes.h',
}
MARKERS = {10001, 10002, 10003, 10004, 10005, 10006, 10009, 10010, 10011, 10012, 10013, 10020, 10021, 10022, 10023}
# The families other than the markers are small numbers that mean other things elsewhere, so a
# literal counts as one of them only beside a name of the family: compared with it, assigned to
# it, or a case label of a switch on it.
FAMILIES = [
    ('none', r'\w*(?:Option|Treatment|Relief|Ends?|Extension|Offset|Side|Extent|Cap|Type|Code)\w*', {44}),
    ('closure', r'\w*[Cc]losure\w*', {103, 104, 105}),
    ('treatment', r'\w*(?:[Tt]reatment|Corner|CircularRelief)\w*', {105, 106, 107, 220, 221, 222}),
    ('hem', r'\w*[Hh]em\w*', set(range(207, 214))),
    ('endextension', r'\w*[Ee]ndExtension\w*', {6, 29, 30}),
    ('endcode', r'\w*(?:[Ss]tart|[Ee]nd)EndCode\w*', {76, 77}),
]
# double x[3], double const x[3], double *x[3], double (&x)[3], double (*xs)[3] (an array of points),
# std::array<double, 3> x: each a point or vector that has a type of its own.
ARRAY = re.compile(r'\bdouble\b\s*(?:const\b\s*)?(?:\(\s*[&*]\s*(?:const\b\s*)?(\w*)\s*\)|\*?\s*(?:const\b\s*)?(\w*))'
                   r'\s*\[\s*3\s*\]'
                   r'|\bstd\s*::\s*array\s*<\s*double\s*,\s*3\s*>[\s>]*(?:const\b\s*)?[&*]*\s*(?:const\b\s*)?(\w*)')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'static_assert', 'catch',
            'alignof', 'alignas', 'noexcept', 'defined'}


def strip(text):
    """Comments and string literals blanked, line breaks kept."""
    def blank(m):
        return re.sub(r'[^\n]', ' ', m.group(0))
    return re.sub(r'/\*.*?\*/|//[^\n]*|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', blank, text, flags=re.S)


def source_files():
    for d, dirs, names in os.walk(os.path.join(ROOT, 'src')):
        dirs.sort()
        for n in sorted(names):
            if n.endswith(('.h', '.cpp')):
                p = os.path.join(d, n)
                yield os.path.relpath(p, ROOT).replace(os.sep, '/'), strip(open(p, encoding='utf-8').read())


def array_parameters(path, text):
    """(function, parameter) for each double[3] inside the parentheses of a declaration."""
    found = []
    for m in ARRAY.finditer(text):
        depth, i = 0, m.start()
        while i > 0:
            i -= 1
            c = text[i]
            if c == ')':
                depth += 1
            elif c == '(':
                if depth == 0:
                    break
                depth -= 1
            elif c in ';{}' and depth == 0:
                i = -1
                break
        if i <= 0:
            continue  # a field or a variable, not a parameter
        name = re.search(r'([A-Za-z_]\w*)\s*$', text[:i])
        if not name or name.group(1) in KEYWORDS:
            continue
        found.append((name.group(1), next((g for g in m.groups() if g), '-')))
    return found


SWITCH = re.compile(r'\bswitch\s*\(([^)]*)\)\s*\{')
BEFORE = re.compile(r'([\w.>-]+)\s*(?:[=!<>]=|=)\s*$')  # x == 44, x = 44
AFTER = re.compile(r'\s*[=!]=\s*([\w.>-]+)')  # 44 == x
COMPILED = [(family, re.compile(r'(?:^|[.>])' + name_re + r'$'), values,
             re.compile(r'(?<![\w.])(' + '|'.join(str(v) for v in sorted(values)) + r')(?![\w.])'))
            for family, name_re, values in FAMILIES]
CASE = re.compile(r'\bcase\s+(\d+)\s*:')


def switches(text):
    """(value switched on, start, end of the body) of every switch."""
    for m in SWITCH.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {'{': 1, '}': -1}.get(text[i], 0)
            i += 1
        yield m.group(1).strip(), m.end(), i


def bare_codes(path, text):
    counts, seen = {}, set()

    def count(family, value, at):
        if DEFINERS[family] != path and (family, at) not in seen:
            seen.add((family, at))
            counts[(family, value)] = counts.get((family, value), 0) + 1

    for m in re.finditer(r'(?<![\w.])(100\d\d)(?![\w.])', text):
        if int(m.group(1)) in MARKERS:
            count('marker', int(m.group(1)), m.start(1))
    # Every other constant with the token's value is another name for it.
    for m in re.finditer(r'\bconstexpr\s+int\s+\w+\s*=\s*(44)\b', text):
        count('none', 44, m.start(1))
    spans = list(switches(text)) if 'switch' in text else []
    for family, name, values, num in COMPILED:
        for m in num.finditer(text):
            left = BEFORE.search(text, max(0, m.start() - 80), m.start())
            right = AFTER.match(text, m.end())
            if (left and name.search(left.group(1))) or (right and name.search(right.group(1))):
                count(family, int(m.group(1)), m.start(1))
        for subject, start, end in spans:
            if name.search(subject.split('(')[-1].strip()):
                for m in CASE.finditer(text, start, end):
                    if int(m.group(1)) in values:
                        count(family, int(m.group(1)), m.start(1))
    return counts


def scan():
    arrays, codes = {}, {}
    for path, text in source_files():
        if path.endswith('.h'):
            for function, parameter in array_parameters(path, text):
                key = (path, function, parameter)
                arrays[key] = arrays.get(key, 0) + 1
        for (family, value), n in bare_codes(path, text).items():
            codes[(path, family, value)] = n
    return arrays, codes


def read_baseline():
    arrays, codes, lines = {}, {}, []
    path = os.path.join(ROOT, BASELINE)
    for n, raw in enumerate(open(path, encoding='utf-8').read().splitlines(), 1):
        line = raw.split('#', 1)[0].split()
        lines.append((raw, line))
        if not line:
            continue
        if line[0] == 'array' and len(line) == 5 and line[4] in ('signature', 'internal'):
            arrays[(line[1], line[2], line[3])] = arrays.get((line[1], line[2], line[3]), 0) + 1
        elif line[0] == 'code' and len(line) == 5 and line[3].isdigit() and line[4].isdigit():
            codes[(line[1], line[2], int(line[3]))] = int(line[4])
        else:
            sys.exit(f'{BASELINE}:{n}: not understood: {raw}')
    return arrays, codes, lines


def main():
    arrays, codes = scan()
    allowed_arrays, allowed_codes, lines = read_baseline()
    errors = []
    for key, n in sorted(arrays.items()):
        if n > allowed_arrays.get(key, 0):
            path, function, parameter = key
            errors.append(f'{path}: {function}({parameter}) takes a double[3]: take a TWPoint3, '
                          f'TWVector3 or TWDirection3 (an array stays only where a named signature or '
                          f'a kernel record carries it, listed in {BASELINE})')
    for key, n in sorted(codes.items()):
        if n > allowed_codes.get(key, 0):
            path, family, value = key
            errors.append(f'{path}: bare {family} code {value} ({n} use(s)): use its name from '
                          f'{DEFINERS[family]}')
    stale_arrays = [k for k in allowed_arrays if arrays.get(k, 0) < allowed_arrays[k]]
    stale_codes = [k for k in allowed_codes if codes.get(k, 0) < allowed_codes[k]]
    if '--update' in sys.argv:
        out = []
        for raw, line in lines:
            if line and line[0] == 'array' and (line[1], line[2], line[3]) in stale_arrays:
                continue
            if line and line[0] == 'code':
                key = (line[1], line[2], int(line[3]))
                left = min(codes.get(key, 0), allowed_codes[key])
                if not left:
                    continue
                raw = f'code {line[1]} {line[2]} {line[3]} {left}'
            out.append(raw)
        open(os.path.join(ROOT, BASELINE), 'w', encoding='utf-8').write('\n'.join(out) + '\n')
    elif stale_arrays or stale_codes:
        print(f'{len(stale_arrays) + len(stale_codes)} line(s) of {BASELINE} no longer match: '
              f'run scripts/check_vocabulary.py --update to shrink the list')
    for e in errors:
        print(e)
    if errors:
        print(f'{len(errors)} vocabulary error(s)')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
