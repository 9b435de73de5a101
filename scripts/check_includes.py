#!/usr/bin/env python3
"""Fails when an #include crosses folders along an edge that docs/architecture.md does not allow.

The graph is the ```include-graph``` block of docs/architecture.md:
  folder: dep dep ...                      a folder may include these folders and, through
                                           them, everything they may include
  caller -> called via h1 h2 : reason      an upward edge, allowed only through the named headers,
                                           each the called folder's pending.h or services.h
A file's folder is its first directory under src/, platform/ or tests/; an include's folder is
the first component of its quoted path ("base/wide_string.h" -> base, <qz/qz.h> -> qz).
Tests link the whole library, so they may include any folder of the project.
The examples are hosts: they include the public headers only (<tinsmith/...> and the kernel's
<qz/...>), so that what they show a host can be done from an installed package.
OpenCASCADE headers (*.hxx) are allowed only in platform/kernel/src.
Kernel arrays have one owner: QZ_MEMORY_free is called in src only by src/base/kernel_array.h.
"""
import os
import re
import sys

ROOT = os.environ.get('TINSMITH_ROOT') or os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_EXT = ('.h', '.hpp', '.c', '.cc', '.cpp')
FREE = re.compile(r'\bQZ_MEMORY_free\s*\(')
ARRAY_OWNER = os.path.join('src', 'base', 'kernel_array.h')
# The folders of the installed headers, all a host may include.
PUBLIC_FOLDERS = ('tinsmith', 'kernel')
# The only headers of a folder that a lower folder may include.
PUBLISHED = ('pending.h', 'services.h')


def read_graph(path):
    text = open(path, encoding='utf-8').read()
    m = re.search(r'```include-graph\n(.*?)```', text, re.S)
    if not m:
        sys.exit(f'{path}: no include-graph block')
    down, up = {}, {}
    for n, raw in enumerate(m.group(1).splitlines(), 1):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        um = re.match(r'^(\w+)\s*->\s*(\w+)\s+via\s+([^:]+?)\s*:\s*\S', line)
        dm = re.match(r'^(\w+)\s*:\s*([\w\s]*)$', line)
        if um:
            internal = [h for h in um.group(3).split() if os.path.basename(h) not in PUBLISHED]
            if internal:
                sys.exit(f'{path}: include-graph line {n}: an upward edge may name only pending.h or '
                         f'services.h, not {" ".join(internal)}')
            up.setdefault(um.group(1), {}).setdefault(um.group(2), set()).update(um.group(3).split())
        elif dm:
            down.setdefault(dm.group(1), set()).update(dm.group(2).split())
        else:
            sys.exit(f'{path}: include-graph line {n} not understood: {raw}')
    return down, up


def closure(down):
    reach = {}

    def visit(f, stack):
        if f in reach:
            return reach[f]
        if f in stack:
            sys.exit('include-graph: downward edges form a circle: ' + ' -> '.join(stack + [f]))
        r = set()
        for d in down.get(f, ()):
            r |= {d} | visit(d, stack + [f])
        reach[f] = r
        return r

    for f in list(down):
        visit(f, [])
    return reach


def known_folders():
    folders = {'tinsmith': 'include'}
    for top in ('src', 'platform'):
        for d in os.listdir(os.path.join(ROOT, top)):
            if os.path.isdir(os.path.join(ROOT, top, d)):
                folders[d] = top
    return folders


def files():
    for top in ('src', 'platform', 'tests', 'bench', 'examples'):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith(SOURCE_EXT) or name.endswith('.hxx'):
                    yield os.path.relpath(os.path.join(dirpath, name), ROOT)


def edges():
    """The folder-to-folder edges the library's own files make, for reading the graph."""
    found = set()
    for rel in files():
        parts = rel.split(os.sep)
        if parts[0] not in ('src', 'platform') or len(parts) < 3:
            continue
        for line in open(os.path.join(ROOT, rel), encoding='utf-8', errors='replace'):
            m = INCLUDE.match(line)
            if m and '/' in m.group(2) and not m.group(2).endswith('.hxx'):
                target = m.group(2).split('/', 1)[0]
                target = 'kernel' if target == 'qz' else target
                if target != parts[1]:
                    found.add((parts[1], target))
    for a in sorted({a for a, _ in found}):
        print(f'{a}: ' + ' '.join(sorted(b for x, b in found if x == a)))


def main():
    if sys.argv[1:] == ['--edges']:
        edges()
        return 0
    down, up = read_graph(os.path.join(ROOT, 'docs', 'architecture.md'))
    reach = closure(down)
    folders = known_folders()
    errors = []
    for f in (f for f in folders if f not in down and folders[f] != 'include'):
        errors.append(f'docs/architecture.md: folder {f} has no line in the include graph')
    for rel in sorted(files()):
        parts = rel.split(os.sep)
        top = parts[0]
        own = parts[1] if len(parts) > 2 else None
        for n, line in enumerate(open(os.path.join(ROOT, rel), encoding='utf-8', errors='replace'), 1):
            if top == 'src' and rel != ARRAY_OWNER and FREE.search(line.split('//', 1)[0]):
                errors.append(f'{rel}:{n}: QZ_MEMORY_free outside the kernel-array owner (use TWKernelArray)')
            m = INCLUDE.match(line)
            if not m:
                continue
            path = m.group(2)
            where = f'{rel}:{n}: #include {m.group(1)}{path}{">" if m.group(1) == "<" else chr(34)}'
            if path.endswith('.hxx'):
                if not rel.startswith(os.path.join('platform', 'kernel', 'src')):
                    errors.append(f'{where}: OpenCASCADE header outside platform/kernel')
                continue
            if '/' not in path:
                continue  # a standard header, or a neighbour in the same directory
            target = path.split('/', 1)[0]
            target = 'kernel' if target == 'qz' else target
            if target not in folders:
                if m.group(1) == '"':
                    errors.append(f'{where}: {target} is no folder of the project')
                continue  # a system header with a directory
            if top == 'examples':
                if target not in PUBLIC_FOLDERS:
                    errors.append(f'{where}: a host includes public headers only (tinsmith/, qz/)')
                continue
            if top == 'bench' or own is None or own == target:
                continue
            if top == 'tests':
                continue
            if target in reach.get(own, set()):
                continue
            via = up.get(own, {}).get(target)
            if via and path in via:
                continue
            if via:
                errors.append(f'{where}: {own} -> {target} is allowed only through {", ".join(sorted(via))}')
            else:
                errors.append(f'{where}: {own} -> {target} is not an edge of the include graph')
    for e in errors:
        print(e)
    if errors:
        print(f'check_includes: {len(errors)} break(s) of the graph of docs/architecture.md or of the array owner')
        return 1
    print('check_includes: every include follows the graph of docs/architecture.md')
    return 0


if __name__ == '__main__':
    sys.exit(main())
