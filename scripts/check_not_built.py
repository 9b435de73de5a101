#!/usr/bin/env python3
"""Fails when the list of exports that are not built yet stops telling the truth.

Three lists must name the same exports with the same features:
  - the exports whose body, or a helper of the export folder that it calls, names a placeholder
    (a function defined in a folder's pending.cpp), and the exports defined in a pending.cpp
    themselves: found in the sources;
  - the "Not built yet" section of README.md, one line per export: - `ZB_api_x`: feature;
  - the marks in include/tinsmith/zb_api.h, one comment line right above the declaration:
    /* Not built yet: feature. */
So an export that starts working (its placeholder call gone) must leave both lists, and an
export that still reaches a placeholder cannot be left out of either.
"""
import os
import re
import sys

ROOT = os.environ.get('TINSMITH_ROOT') or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFINITION = re.compile(r'^(?:extern "C" )?[A-Za-z_][\w:<>\s\*&]*?[\s\*&]([A-Za-z_]\w*)\s*\(')
README_LINE = re.compile(r'^- `(\w+)`: (.+?)\.?$')
HEADER_MARK = re.compile(r'^\s*/\* Not built yet: (.+?)\. \*/\s*$')
DECLARED = re.compile(r'^\s*(?:[\w\*]+\s+)+\**(\w+)\s*\(')


def pending_files():
    for top in ('src', 'platform'):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            if 'pending.cpp' in names:
                yield os.path.join(dirpath, 'pending.cpp')


def definitions(path):
    """(name, body) of each function defined at file level in the C++ file."""
    lines = open(path, encoding='utf-8').read().split('\n')
    i = 0
    while i < len(lines):
        m = DEFINITION.match(lines[i])
        if m and not lines[i].startswith((' ', '#', '/', '}')):
            j = i
            while j < len(lines) and '{' not in lines[j] and not lines[j].rstrip().endswith(';'):
                j += 1
            if j < len(lines) and '{' in lines[j]:
                k = j
                if not lines[j].rstrip().endswith('}'):
                    while k < len(lines) and lines[k] != '}':
                        k += 1
                yield m.group(1), '\n'.join(lines[i:k + 1])
                i = k + 1
                continue
        i += 1


def header_exports():
    """Every function zb_api.h declares, with the feature of its mark (None when unmarked)."""
    found, mark = {}, None
    for line in open(os.path.join(ROOT, 'include', 'tinsmith', 'zb_api.h'), encoding='utf-8'):
        hm = HEADER_MARK.match(line)
        if hm:
            mark = hm.group(1)
            continue
        dm = DECLARED.match(line)
        if dm and not line.lstrip().startswith(('/*', '*', 'typedef', '#', 'return')):
            found[dm.group(1)] = mark
        mark = None
    return found


def readme_list():
    text = open(os.path.join(ROOT, 'README.md'), encoding='utf-8').read()
    m = re.search(r'^## Not built yet\n(.*?)(?=^## |\Z)', text, re.S | re.M)
    if not m:
        return None
    return {rm.group(1): rm.group(2) for rm in map(README_LINE.match, m.group(1).split('\n')) if rm}


def reaching():
    """Exports of zb_api.h that end in a placeholder, with the placeholders they call."""
    placeholders = set()
    for path in pending_files():
        placeholders.update(name for name, _ in definitions(path))
    exports = header_exports()
    found = {name: {name} for name in exports if name in placeholders}
    # The library's own functions of the export folder, so that an export reaching a placeholder
    # through a helper of its file (or handing it on as a function) is found too.
    bodies = {}
    api = os.path.join(ROOT, 'src', 'api')
    for f in sorted(os.listdir(api)):
        if f.endswith('.cpp') and f != 'pending.cpp':
            for name, body in definitions(os.path.join(api, f)):
                bodies[name] = bodies.get(name, '') + body

    def reached(name, seen):
        words = set(re.findall(r'\b\w+\b', bodies[name].split('{', 1)[-1]))
        out = words & placeholders
        for helper in words & set(bodies):
            if helper not in seen and helper not in exports:
                out |= reached(helper, seen | {helper})
        return out

    for name in bodies:
        if name in exports:
            called = reached(name, {name})
            if called:
                found[name] = called
    return found, exports


def main():
    found, exports = reaching()
    listed = readme_list()
    errors = []
    if listed is None:
        errors.append('README.md: no "## Not built yet" section')
        listed = {}
    marked = {name: feature for name, feature in exports.items() if feature}
    for name in sorted(found):
        via = ', '.join(sorted(found[name]))
        if name not in listed:
            errors.append(f'{name} ends in a placeholder ({via}) but README.md does not list it under "Not built yet"')
        if name not in marked:
            errors.append(f'{name} ends in a placeholder ({via}) but zb_api.h does not mark it "Not built yet"')
    for name in sorted(set(listed) | set(marked)):
        if name not in found:
            errors.append(f'{name} is listed as not built yet but reaches no placeholder: take it off both lists')
        elif name in listed and name in marked and listed[name] != marked[name]:
            errors.append(f'{name}: README.md says "{listed[name]}", zb_api.h says "{marked[name]}"')
    for name in sorted(set(listed) - set(exports)):
        errors.append(f'README.md lists {name}, which zb_api.h does not declare')
    for e in errors:
        print(e)
    if errors:
        print(f'check_not_built: {len(errors)} difference(s) between the placeholders and the lists')
        return 1
    print(f'check_not_built: the {len(found)} exports not built yet are listed in README.md and marked in zb_api.h')
    return 0


if __name__ == '__main__':
    if sys.argv[1:] == ['--list']:
        found, _ = reaching()
        for name in sorted(found):
            print(name, ' '.join(sorted(found[name])))
        sys.exit(0)
    sys.exit(main())
