#!/usr/bin/env python3
"""Checks every quoted #include of the library folders and game/ against the
table of ties between rooms in ARCHITECTURE.md.

A room is a top-level folder, except that core/, graphics/ and platform/ are
split: each folder below them is a room of its own (`core/shell`,
`graphics/software`, `platform/window`), and the files lying directly in them
form the rooms `core`, `graphics` and `platform`. An include passes when it
stays in its room, or when a row of the table allows it: the row's caller is
the file's room, the file itself, or `*` (every room), and its callee is the
included header's room or the header itself. A *_internal.h passes only inside
its own folder or where a row names it. Every row gives its reason.

Exits 1 and lists every include that breaks the rules, every row that names a
room or header that does not exist or gives no reason, and a map whose prose
(outside code blocks and tables) passes MAX_WORDS words."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
TOPS = ['game', 'graphics', 'font', 'input', 'sound', 'media', 'model', 'network', 'core', 'platform',
        'include']
SPLIT = ('core', 'graphics', 'platform')  # folders whose subfolders are rooms of their own
TABLE_HEADING = 'Ties between rooms'
MAX_WORDS = 1200  # the map's prose; the depth goes into each room's README.md


def room_of(path):
    parts = path.split('/')
    if parts[0] in SPLIT and len(parts) > 2:
        return parts[0] + '/' + parts[1]
    return parts[0]


def read_ties(text):
    """Rows (caller, callee, reason) of the table under the heading."""
    rows, inside = [], False
    for line in text.splitlines():
        if line.startswith('#'):
            inside = TABLE_HEADING in line
            continue
        if not inside or not line.startswith('|'):
            continue
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) < 2 or set(cells[0]) <= set('-: ') or cells[0].lower() == 'caller':
            continue
        caller, callee = cells[0].strip('`'), cells[1].strip('`')
        reason = cells[2] if len(cells) > 2 else ''
        rows.append((caller, callee, reason))
    return rows


def map_words(text):
    """Words of the map outside code blocks (fenced or indented) and tables."""
    words, fenced, indented, blank = 0, False, False, True
    for line in text.splitlines():
        if line.lstrip().startswith('```'):
            fenced, blank = not fenced, False
            continue
        if fenced or line.startswith('|'):
            continue
        if line.startswith('    ') and (blank or indented):
            indented = True
            continue
        indented, blank = False, not line.strip()
        words += len(line.split())
    return words


def is_room(root, name):
    if name == '*':
        return True
    return os.path.isdir(os.path.join(root, name)) and name.split('/')[0] in TOPS and room_of(name + '/x') == name


def check_rows(root, rows):
    bad = []
    for caller, callee, reason in rows:
        where = f'ARCHITECTURE.md: tie {caller} -> {callee}'
        caller_ok = is_room(root, caller) or os.path.isfile(os.path.join(root, caller))
        callee_ok = is_room(root, callee) or (callee.endswith('.h') and os.path.isfile(os.path.join(root, callee)))
        if not caller_ok:
            bad.append(f'{where}: the caller is neither a room nor a file')
        if not callee_ok or callee == '*':
            bad.append(f'{where}: the callee is neither a room nor a header')
        if not reason:
            bad.append(f'{where}: the row gives no reason')
    return bad


def resolve(root, path, target):
    """The included header as a path from the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), target))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    if target == 'movra.h' or ('/' not in target and not os.path.exists(os.path.join(root, target))):
        return 'include/' + os.path.basename(target)
    return target


def judge(path, target, rows, root, used):
    target = resolve(root, path, target)
    src, dst = room_of(path), room_of(target)
    if dst.split('/')[0] not in TOPS:
        return f'{dst}/ is not a room of the library'
    internal = target.endswith('_internal.h') and os.path.dirname(target) != os.path.dirname(path)
    if src == dst and not internal:
        return None
    for row in rows:
        caller, callee, _ = row
        if caller not in ('*', src, path):
            continue
        if callee == target or (callee == dst and not internal):
            used.add(row)
            return None
    if internal:
        return 'an internal header of another folder'
    return f'no tie {src} -> {dst} (or to this header) in ARCHITECTURE.md'


def ties_in_use(root, rows, used):
    """Every include of the tree with the verdict on it; the rows that allow
    an include go into `used`."""
    found = []
    for top in TOPS:
        if top == 'include':
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    found.append((path, target, judge(path, target, rows, root, used)))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    with open(os.path.join(root, 'ARCHITECTURE.md'), encoding='utf-8') as f:
        text = f.read()
    rows = read_ties(text)
    if not rows:
        print(f'check_includes: no table "{TABLE_HEADING}" in ARCHITECTURE.md')
        return 1
    bad = check_rows(root, rows)
    used = set()
    bad += [f'{path}: "{target}": {why}' for path, target, why in ties_in_use(root, rows, used) if why]
    for caller, callee, _ in sorted(set(rows) - used):
        print(f'ARCHITECTURE.md: note: no include uses the tie {caller} -> {callee}')
    words = map_words(text)
    if words > MAX_WORDS:
        bad.append(f'ARCHITECTURE.md: {words} words outside code and tables, more than {MAX_WORDS}: '
                   'put the depth in the room\'s README.md')
    for line in bad:
        print(line)
    print(f'check_includes: {len(bad)} break(s) of the layering and the map')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
