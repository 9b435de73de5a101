#!/usr/bin/env python3
"""Fails when an export of the public headers has no contract comment naming its arguments.

Every function declared in include/tinsmith/*.h needs a comment above it, and that comment
must name each of its parameters as a word, or say "unused" for a parameter called unused*.
A comment covers the declarations that follow it directly, so one comment may describe a family
declared together (the getters and setters of one attribute field); the next comment after a
declaration starts afresh, except a "Not built yet" mark, which adds to it. A comment that opens
with "Shared by" covers every declaration up to the next blank line. A parameter left without a
name in the header cannot be described, so it fails too.
"""
import os
import re
import sys

ROOT = os.environ.get('TINSMITH_ROOT') or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DECLARATION = re.compile(r'^(?:int32_t|int|void)\s+\**([A-Za-z_]\w*)\s*\(')


def split_parameters(text):
    """The top-level comma-separated pieces of a parameter list (template commas kept)."""
    pieces, depth, current = [], 0, ''
    for ch in text:
        if ch in '<([':
            depth += 1
        elif ch in '>)]':
            depth -= 1
        if ch == ',' and depth == 0:
            pieces.append(current)
            current = ''
        else:
            current += ch
    if current.strip():
        pieces.append(current)
    return [p.strip() for p in pieces]


def parameter_name(piece):
    """The parameter's name; '' for a parameter without one, None for an empty list."""
    if piece in ('void', ''):
        return None
    piece = re.sub(r'\[[^\]]*\]\s*$', '', piece).strip()
    m = re.search(r'([A-Za-z_]\w*)\s*$', piece)
    if not m:
        return ''
    words = re.findall(r'[A-Za-z_]\w*', piece)
    # A lone type ("int32_t", "double *", "TAG_LIST &") has no name.
    if len(words) == 1 or m.group(1) in ('int32_t', 'uint32_t', 'uint8_t', 'int', 'double', 'void', 'char'):
        return ''
    return m.group(1)


def check_header(path):
    errors = []
    lines = open(path, encoding='utf-8').read().split('\n')
    comment, shared, in_comment, in_shared, after_declaration, i = '', '', False, False, False, 0
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if in_comment:
            if in_shared:
                shared += ' ' + stripped
            else:
                comment += ' ' + stripped
            if '*/' in stripped:
                in_comment = False
            i += 1
            continue
        if not stripped:
            comment, shared, after_declaration = '', '', False
            i += 1
            continue
        if stripped.startswith('/*'):
            in_shared = stripped.startswith('/* Shared by')
            if after_declaration and not in_shared and not stripped.startswith('/* Not built yet:'):
                comment = ''
            after_declaration = False
            if in_shared:
                shared += ' ' + stripped
            else:
                comment += ' ' + stripped
            in_comment = '*/' not in stripped
            i += 1
            continue
        m = DECLARATION.match(line)
        if m:
            j = i
            text = line
            while ';' not in lines[j] and '{' not in lines[j]:
                j += 1
                text += ' ' + lines[j].strip()
            name = m.group(1)
            inside = text[text.index('(') + 1:text.rindex(')')]
            where = f'{os.path.relpath(path, ROOT)}:{i + 1}'
            words = set(re.findall(r'[A-Za-z_]\w*', comment + ' ' + shared))
            if not comment.strip():
                errors.append(f'{where}: {name} has no comment')
            for piece in split_parameters(inside):
                parameter = parameter_name(piece)
                if parameter is None:
                    continue
                if parameter == '':
                    errors.append(f'{where}: {name} leaves a parameter without a name ({piece})')
                elif parameter not in words and not (parameter.startswith('unused') and 'unused' in words):
                    errors.append(f'{where}: the comment of {name} does not name its parameter {parameter}')
            after_declaration = True
            i = j + 1
            continue
        # Anything else (records, macros, braces) ends the comment's reach.
        if not stripped.startswith('*'):
            comment, shared, after_declaration = '', '', False
        i += 1
    return errors


def main():
    folder = os.path.join(ROOT, 'include', 'tinsmith')
    errors = []
    for name in sorted(os.listdir(folder)):
        if name.endswith('.h'):
            errors += check_header(os.path.join(folder, name))
    for e in errors:
        print(e)
    if errors:
        print(f'check_export_comments: {len(errors)} problem(s)')
        return 1
    print('check_export_comments: every export names its parameters in its comment')
    return 0


if __name__ == '__main__':
    sys.exit(main())
