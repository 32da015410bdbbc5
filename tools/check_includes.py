#!/usr/bin/env python3
"""Checks every quoted #include of the library folders and game/ against the
layer table and the named exceptions in ARCHITECTURE.md.

An include passes when it stays in its room (top-level folder), goes down the
layer order, or names another room's <name>_hooks.h; an *_internal.h passes
only inside its own folder; game/ includes only movra.h and its own headers.
Exits 1 and lists every include that breaks the rules."""
import fnmatch
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_tables(text):
    """Rows of the two tables under the 'Layers' heading: layer rows
    (number | rooms) and exception rows (file glob | include glob)."""
    layers, exceptions = {}, []
    section = None
    for line in text.splitlines():
        if line.startswith('#'):
            section = 'layers' if 'Layers' in line else None
            continue
        if section != 'layers' or not line.startswith('|'):
            continue
        cells = [c.strip().strip('`') for c in line.strip('|').split('|')]
        if len(cells) < 2 or set(cells[0]) <= set('-: '):
            continue
        if cells[0].isdigit():
            for room in cells[1].replace(',', ' ').split():
                layers[room.strip('`/')] = int(cells[0])
        elif '/' in cells[0] and '/' in cells[1]:
            exceptions.append((cells[0], cells[1]))
    return layers, exceptions


def room_of(path):
    return path.split('/', 1)[0]


def check(root, layers, exceptions):
    bad = []
    for top in sorted(layers):
        if top == 'include':
            continue
        base = os.path.join(root, top)
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    why = judge(path, target, layers, exceptions, root)
                    if why:
                        bad.append(f'{path}: "{target}": {why}')
    return bad


def judge(path, target, layers, exceptions, root):
    if '/' not in target:  # a header beside the file
        target = os.path.join(os.path.dirname(path), target)
        if not os.path.exists(os.path.join(root, target)):
            target = 'include/' + os.path.basename(target)
    if target == 'movra.h':
        target = 'include/movra.h'
    for file_glob, include_glob in exceptions:
        if fnmatch.fnmatch(path, file_glob) and fnmatch.fnmatch(target, include_glob):
            return None
    src, dst = room_of(path), room_of(target)
    if dst not in layers:
        return f'{dst}/ is not in the layer table'
    if target.endswith('_internal.h') and os.path.dirname(target) != os.path.dirname(path):
        return 'an internal header of another folder'
    if src == 'game':
        return None if dst in ('game', 'include') else 'game/ includes only movra.h and its own headers'
    if src == dst:
        return None
    if os.path.basename(target) == f'{os.path.basename(os.path.dirname(target))}_hooks.h':
        return None
    if layers[dst] > layers[src]:
        return None
    return f'{src}/ (layer {layers[src]}) may not include {dst}/ (layer {layers[dst]}) but through its hooks header'


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    with open(os.path.join(root, 'ARCHITECTURE.md'), encoding='utf-8') as f:
        layers, exceptions = read_tables(f.read())
    if not layers:
        print('check_includes: no layer table in ARCHITECTURE.md')
        return 1
    bad = check(root, layers, exceptions)
    for line in bad:
        print(line)
    print(f'check_includes: {len(bad)} include(s) break the layering')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
