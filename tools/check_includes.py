#!/usr/bin/env python3
"""Checks the ties between the rooms of the library and game/ against the
floors and the table of ties in ARCHITECTURE.md.

A room is a top-level folder, except that core/, graphics/ and platform/ are
split: each folder below them is a room of its own (`core/shell`,
`graphics/software`, `platform/window`), and the files lying directly in them
form the rooms `core`, `graphics` and `platform`.

A tie is a quoted #include, or a call to a function that include/movra.h
declares and another room defines (game/ is a client of movra.h and makes
none). Calls through members (`->Name(`, `.Name(`: the host table's members
among them), qualified names, declarations, comments and strings are not
calls of the public function.

An include passes when it stays in its room, or when a row of the table allows
it: the row's caller is the file's room, the file itself, or `*` (every room),
and its callee is the included header's room or the header itself. A
*_internal.h passes only inside its own folder or where a row names it. A call
passes when a row of the caller names the defining room, one of its headers,
or the room marked "(calls)", which allows the calls alone. Every row gives
its reason.

The floors list every room once, lowest first. A tie from a lower floor to a
higher one passes only through a row whose reason names, in backticks, the
call and says why: the public function called, or for an include a call that
the header declares.

Exits 1 and lists every tie that breaks the rules, every row that names a
room or header that does not exist or gives no reason, every room the floors
miss or name twice, and a map whose prose (outside code blocks and tables)
passes MAX_WORDS words."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
TOPS = ['game', 'graphics', 'font', 'input', 'sound', 'media', 'model', 'network', 'core', 'platform',
        'include']
SPLIT = ('core', 'graphics', 'platform')  # folders whose subfolders are rooms of their own
CLIENTS = ('game',)  # rooms that reach the library through movra.h alone
PUBLIC_HEADER = 'include/movra.h'
TABLE_HEADING = 'Ties between rooms'
FLOORS_HEADING = 'Floors'
CALLS_ONLY = '(calls)'
MAX_WORDS = 1200  # the map's prose; the depth goes into each room's README.md
CALL = re.compile(r'\b([A-Za-z_]\w*)\s*\(')
NAMED = re.compile(r'`([A-Za-z_]\w*)(?:\(\))?`')
# Words before a name that make `name(` a call rather than a declaration.
NOT_A_TYPE = {'return', 'else', 'case', 'throw', 'do', 'new', 'delete', 'sizeof', 'not', 'and', 'or', 'if',
              'while', 'for', 'switch'}


def room_of(path):
    parts = path.split('/')
    if parts[0] in SPLIT and len(parts) > 2:
        return parts[0] + '/' + parts[1]
    return parts[0]


def table_rows(text, heading):
    """The cells of each row of the table under the heading."""
    rows, inside = [], False
    for line in text.splitlines():
        if line.startswith('#'):
            inside = heading in line
            continue
        if not inside or not line.startswith('|'):
            continue
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if set(''.join(cells)) <= set('-: '):
            rows = rows[:-1]  # the line above the rule is the table's head
        elif len(cells) >= 2:
            rows.append(cells)
    return rows


def read_ties(text):
    """Rows (caller, callee, reason, calls only) of the table of ties."""
    rows = []
    for cells in table_rows(text, TABLE_HEADING):
        callee = cells[1]
        calls_only = callee.endswith(CALLS_ONLY)
        if calls_only:
            callee = callee[:-len(CALLS_ONLY)].strip()
        reason = cells[2] if len(cells) > 2 else ''
        rows.append((cells[0].strip('`'), callee.strip('`'), reason, calls_only))
    return rows


def read_floors(text):
    """The rooms of each floor, lowest first; `x/*` stands for every room below x."""
    return [re.findall(r'`([^`]+)`', cells[1]) for cells in table_rows(text, FLOORS_HEADING)
            if len(cells) > 1]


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


def rooms_of_tree(root):
    """Every room that holds a source file."""
    rooms = set()
    for top in TOPS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            if any(name.endswith(('.cpp', '.h')) for name in files):
                rooms.add(room_of(os.path.relpath(os.path.join(folder, 'x'), root)))
    return rooms


def floor_map(root, floors):
    """{room: floor number from 1} and the faults of the list."""
    rooms, placed, bad = rooms_of_tree(root), {}, []
    if not floors:
        return placed, [f'ARCHITECTURE.md: no table "{FLOORS_HEADING}"']
    for number, names in enumerate(floors, 1):
        for name in names:
            if name.endswith('/*'):
                found = sorted(r for r in rooms if r.startswith(name[:-1]))
            else:
                found = [name] if name in rooms else []
            if not found:
                bad.append(f'ARCHITECTURE.md: floor {number}: {name} is no room of the library')
            for room in found:
                if room in placed:
                    bad.append(f'ARCHITECTURE.md: floor {number}: {room} stands on floor {placed[room]} already')
                placed.setdefault(room, number)
    for room in sorted(rooms - set(placed)):
        bad.append(f'ARCHITECTURE.md: {room} stands on no floor')
    return placed, bad


def check_rows(root, rows):
    bad = []
    for caller, callee, reason, calls_only in rows:
        where = f'ARCHITECTURE.md: tie {caller} -> {callee}'
        caller_ok = is_room(root, caller) or os.path.isfile(os.path.join(root, caller))
        callee_ok = is_room(root, callee) or (
            not calls_only and callee.endswith('.h') and os.path.isfile(os.path.join(root, callee)))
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


def blank_out(text):
    """The code with comments, strings, characters and preprocessor lines made
    spaces, so that only code is searched; lines stay where they were."""
    def spaces(m):
        return re.sub(r'[^\n]', ' ', m.group(0))
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|^[ \t]*#(?:\\\n|[^\n])*',
                  spaces, text, flags=re.S | re.M)


def public_functions(root):
    """The names of the functions that the public header declares."""
    with open(os.path.join(root, PUBLIC_HEADER), encoding='utf-8') as f:
        code = blank_out(f.read())
    depth, statement, names = 0, [], set()
    for ch in code:
        if ch in '{}':
            depth += 1 if ch == '{' else -1
            statement = []
        elif depth == 0 and ch == ';':
            text = ''.join(statement).strip()
            found = CALL.search(text)
            if found and not text.startswith('typedef'):
                names.add(found.group(1))
            statement = []
        elif depth == 0:
            statement.append(ch)
    return names


def named_uses(code, names):
    """(name, line, kind) of each `name(` of the code with a name of `names`;
    kind is 'call', 'definition' (a body at file scope) or 'declaration'."""
    uses = []
    for m in CALL.finditer(code):
        name = m.group(1)
        if name not in names:
            continue
        before = code[max(0, m.start() - 200):m.start()].rstrip()
        if before.endswith(('->', '.', '::')):
            continue  # a member or a qualified name, not the public function
        word = re.search(r'([A-Za-z_]\w*|[*&>])$', before)
        word = word.group(1) if word else ''
        typed = (word[:1].isalpha() or word[:1] == '_') and word not in NOT_A_TYPE
        if word in ('*', '&'):
            typed = before[-2:-1].isalnum() or before[-2:-1] in '_>'
        typed = typed or word == '>'
        line = code.count('\n', 0, m.start()) + 1
        if not typed:
            uses.append((name, line, 'call'))
            continue
        level, end = 0, m.end() - 1
        for end in range(m.end() - 1, len(code)):
            level += 1 if code[end] == '(' else -1 if code[end] == ')' else 0
            if level == 0:
                break
        body = code[end + 1:end + 40].lstrip().startswith('{')
        at_file_scope = code.count('{', 0, m.start()) == code.count('}', 0, m.start())
        uses.append((name, line, 'definition' if body and at_file_scope else 'declaration'))
    return uses


def source_files(root):
    for top in TOPS:
        if top == 'include':
            continue
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(('.cpp', '.h')):
                    yield os.path.relpath(os.path.join(folder, name), root)


def read_sources(root):
    sources = {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            sources[path] = f.read()
    return sources


def public_calls(root, sources):
    """(path, line, name, defining room) of every call from one room to a
    public function that another room defines, and the faults found."""
    names = public_functions(root)
    uses = {path: named_uses(blank_out(text), names) for path, text in sources.items()}
    defined, bad = {}, []
    for path, found in uses.items():
        for name, line, kind in found:
            if kind == 'definition':
                defined.setdefault(name, []).append(path)
    for name, paths in sorted(defined.items()):
        if len({room_of(p) for p in paths}) > 1:
            bad.append(f'{PUBLIC_HEADER}: {name} is defined in more than one room: {", ".join(paths)}')
    calls = []
    for path, found in uses.items():
        if room_of(path) in CLIENTS:
            continue
        for name, line, kind in found:
            if kind == 'call' and name in defined and room_of(defined[name][0]) != room_of(path):
                calls.append((path, line, name, room_of(defined[name][0])))
    return calls, bad


def declares(root, header, name):
    with open(os.path.join(root, header), encoding='utf-8', errors='replace') as f:
        return re.search(r'\b' + re.escape(name) + r'\b', blank_out(f.read())) is not None


def upward(floors, src, dst):
    return src in floors and dst in floors and floors[src] < floors[dst]


def judge_include(path, target, rows, floors, root, used):
    target = resolve(root, path, target)
    src, dst = room_of(path), room_of(target)
    if dst.split('/')[0] not in TOPS:
        return f'{dst}/ is not a room of the library'
    internal = target.endswith('_internal.h') and os.path.dirname(target) != os.path.dirname(path)
    if src == dst and not internal:
        return None
    up = upward(floors, src, dst)
    allowed = False
    for row in rows:
        caller, callee, reason, calls_only = row
        if calls_only or caller not in ('*', src, path):
            continue
        if callee == target or (callee == dst and not internal):
            allowed = True
            if not up or any(declares(root, target, n) for n in NAMED.findall(reason)):
                used.add(row)
                return None
    if allowed:
        return (f'{src} (floor {floors[src]}) -> {dst} (floor {floors[dst]}) runs up: its row must name, '
                'in backticks, a call the header declares and say why')
    if internal:
        return 'an internal header of another folder'
    return f'no tie {src} -> {dst} (or to this header) in ARCHITECTURE.md'


def judge_call(path, name, dst, rows, floors, used):
    src = room_of(path)
    up = upward(floors, src, dst)
    allowed = False
    for row in rows:
        caller, callee, reason, _ = row
        reaches = callee == dst or (callee.endswith('.h') and room_of(callee) == dst)
        if caller not in ('*', src, path) or not reaches:
            continue
        allowed = True
        if not up or name in NAMED.findall(reason):
            used.add(row)
            return None
    if allowed:
        return (f'{src} (floor {floors[src]}) -> {dst} (floor {floors[dst]}) runs up: a row must name '
                f'`{name}` and say why')
    return f'no tie {src} -> {dst} in ARCHITECTURE.md for the call'


def ties_in_use(root, rows, floors, used):
    """Every include and public call of the tree with the verdict on it, as
    (path, what, verdict); the rows that allow a tie go into `used`."""
    sources = read_sources(root)
    found = []
    for path, text in sources.items():
        for target in INCLUDE.findall(text):
            found.append((path, f'"{target}"', judge_include(path, target, rows, floors, root, used)))
    calls, bad = public_calls(root, sources)
    for path, line, name, dst in calls:
        found.append((f'{path}:{line}', f'{name}()', judge_call(path, name, dst, rows, floors, used)))
    return found, bad


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else ROOT
    with open(os.path.join(root, 'ARCHITECTURE.md'), encoding='utf-8') as f:
        text = f.read()
    rows = read_ties(text)
    if not rows:
        print(f'check_includes: no table "{TABLE_HEADING}" in ARCHITECTURE.md')
        return 1
    bad = check_rows(root, rows)
    floors, floor_faults = floor_map(root, read_floors(text))
    bad += floor_faults
    used = set()
    found, call_faults = ties_in_use(root, rows, floors, used)
    bad += call_faults + [f'{where}: {what}: {why}' for where, what, why in found if why]
    for caller, callee, _, _ in sorted(set(rows) - used):
        print(f'ARCHITECTURE.md: note: no include or call uses the tie {caller} -> {callee}')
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
