#!/usr/bin/env python3
"""Plants ties that break the layering into a copy of the tree and checks that
tools/check_includes.py names each of them and fails, and that it passes the
planted ties that the floors and the table of ties allow: includes, calls of
public functions (and what only looks like one), rows that let an include run
up, bad rows, floors that miss a room and words in the map."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOMS = ['game', 'graphics', 'font', 'input', 'sound', 'media', 'model', 'network',
         'core', 'platform', 'include']

# (file, include, must be reported)
CASES = [
    ('core/log.cpp', 'font/font_internal.h', True),       # an internal header of another room
    ('core/log.cpp', 'font/font_cache.h', True),          # a peer's private header, not its hooks header
    ('platform/system/clock.cpp', 'core/log.h', True),    # platform reaches up into core
    ('game/main.cpp', 'core/log.h', True),                # the game sees only movra.h
    ('game/main.cpp', 'platform/system/clock.h', True),   # a tie allowed to one file of the room only
    ('game/win_main.cpp', 'platform/system/clock.h', False),  # ... to that file
    ('sound/sound_system.cpp', 'graphics/graph_table.h', True),
    ('sound/sound_system.cpp', 'graphics/graphics_hooks.h', True),  # a hooks header without a tie
    ('media/filter_graph_music.cpp', 'graphics/graphics_hooks.h', False),  # a hooks header with its tie
    ('graphics/graph_table.cpp', 'platform/display/display.h', False),  # a room the table allows
    ('platform/sound/sound_mix.cpp', 'platform/net/winsock.h', True),  # a platform concern reaching another
    ('platform/movie/media_objects.cpp', 'platform/window/window_internal.h', True),  # another concern's insides
    ('graphics/software/shape_slots.cpp', 'graphics/direct3d/direct3d_hooks.h', True),  # software into Direct3D
    ('graphics/software/shape_slots.cpp', 'graphics/direct3d/direct3d_state.h', True),
    ('graphics/direct3d/quad_slots.cpp', 'graphics/software/blit_frame.h', True),  # and back
    ('graphics/software/quad_slots.cpp', 'graphics/direct3d/primitive_send.h', True),  # a slot file to its twin
    ('graphics/direct3d/quad_slots.cpp', 'graphics/draw_backend.h', False),  # a half uses the core below it
    ('core/log.cpp', 'core/shell/debug_console.h', True),  # core's subfolder is a room of its own
    ('core/shell/startup.cpp', 'core/log.h', False),  # ... that a row lets use the files lying in core/
    ('model/model_table.cpp', 'input/input_hooks.h', True),  # up a floor, without a row
    ('input/key_queries.cpp', 'graphics/graph_table.h', True),  # a row of calls alone lets no header in
]

# (file, code appended to it, the function called, must be reported)
CALLS = [
    ('input/key_queries.cpp', 'int Planted() { return PlaySoundHandle(0, 0, 1); }', 'PlaySoundHandle', True),
    ('model/math3d.cpp', 'int Planted() { return PumpMessages(); }', 'PumpMessages', True),  # up, no row
    # Up a floor through a row that names another call of the same room.
    ('sound/sound_playback.cpp', 'int Planted() { return ShutDownLibrary(); }', 'ShutDownLibrary', True),
    ('sound/sound_playback.cpp', 'int Planted() { return PumpMessages(); }', 'PumpMessages', False),
    ('input/key_queries.cpp', 'int Planted() { return DrawGraph(0, 0, 0, 0); }', 'DrawGraph', False),
    ('game/main.cpp', 'int Planted() { return PlaySoundHandle(0, 0, 1); }', 'PlaySoundHandle', False),
    # What only looks like the public function: members, qualified names, comments, strings, a declaration.
    ('input/key_queries.cpp',
     'int Planted(Host* h, Host& x) {\n'
     '    h->PlaySoundHandle(0, 0, 1);\n    x.PlaySoundHandle(0, 0, 1);\n    x\n        .PlaySoundHandle(0, 0, 1);\n'
     '    other::PlaySoundHandle(0, 0, 1);\n    // PlaySoundHandle(0, 0, 1)\n    /* PlaySoundHandle(0, 0, 1) */\n'
     '    const char* s = "PlaySoundHandle(0, 0, 1)";\n    return s[0] == \'(\';\n}\n'
     'int PlaySoundHandle(int handle, int playType, int restartFlag);',
     'PlaySoundHandle', False),
]

# (row put into the table, file, include planted in it, must be reported): a
# row that lets a tie run up must name a call of the header.
UP_ROWS = [
    ('| `model` | `input/input_hooks.h` | models read the ring |', 'model/model_table.cpp',
     'input/input_hooks.h', True),
    ('| `model` | `input/input_hooks.h` | models read the ring (`IsCharCodeBufferFull`) |', 'model/model_table.cpp',
     'input/input_hooks.h', False),
    ('| `model` | `input/input_hooks.h` | models read the ring (`NoSuchCall`) |', 'model/model_table.cpp',
     'input/input_hooks.h', True),
    ('| `sound` | `network/network_hooks.h` | down a floor, no call named |', 'sound/sound_system.cpp',
     'network/network_hooks.h', False),
]

# Rows put into the table (caller, callee, reason), each of which must be reported.
BAD_ROWS = [
    ('sound', 'graphics/graphics_hooks.h', ''),  # a tie without its reason
    ('sound', 'graphics/no_such_hooks.h', 'a header that does not exist'),
    ('platform/nowhere', 'platform/window', 'a room that does not exist'),
]

# (text of the floors table, its replacement, what the report must say)
BAD_FLOORS = [
    ('| 7 | `sound` |', '| 7 | `sounds` |', 'sound stands on no floor'),
    ('| 7 | `sound` |', '| 7 | `sound`, `model` |', 'model stands on floor 4 already'),
    ('| 7 | `sound` |', '| 7 | `sound`, `tools` |', 'tools is no room'),
]


def run(tree):
    done = subprocess.run([sys.executable, os.path.join(ROOT, 'tools', 'check_includes.py'), tree],
                          capture_output=True, text=True)
    return done.returncode, done.stdout


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def plant(path, text):
    """Writes `text` in place of the file and returns what was there."""
    before = read(path)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
    return before


def verdict(what, code, out, reported, named):
    """1 when the run did not report (or pass) as it should, after saying so."""
    if named == reported and (code != 0) == reported:
        return 0
    print(f'{what}: exit {code}, expected {"a report" if reported else "a pass"}\n{out}')
    return 1


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tree:
        shutil.copy(os.path.join(ROOT, 'ARCHITECTURE.md'), tree)
        for room in ROOMS:
            if os.path.isdir(os.path.join(ROOT, room)):
                shutil.copytree(os.path.join(ROOT, room), os.path.join(tree, room))
        code, clean = run(tree)
        if code != 0:
            print('the tree as it is does not pass:\n' + clean)
            return 1
        for path, target, reported in CASES:
            full = os.path.join(tree, path)
            before = plant(full, f'#include "{target}"\n' + read(full))
            code, out = run(tree)
            failures += verdict(f'{path} including {target}', code, out, reported, f'{path}: "{target}"' in out)
            plant(full, before)
        for path, text, name, reported in CALLS:
            full = os.path.join(tree, path)
            before = plant(full, read(full) + '\n' + text + '\n')
            code, out = run(tree)
            named = any(line.startswith(path + ':') and f'{name}()' in line for line in out.splitlines())
            failures += verdict(f'{path} calling {name}', code, out, reported, named)
            plant(full, before)
        arch = os.path.join(tree, 'ARCHITECTURE.md')
        before = read(arch)
        first_row = before.index('| `*` |')
        for row, path, target, reported in UP_ROWS:
            full = os.path.join(tree, path)
            source = plant(full, f'#include "{target}"\n' + read(full))
            plant(arch, before[:first_row] + row + '\n' + before[first_row:])
            code, out = run(tree)
            failures += verdict(f'{row} with {path} including {target}', code, out, reported,
                                f'{path}: "{target}"' in out)
            plant(full, source)
        for caller, callee, reason in BAD_ROWS:
            plant(arch, before[:first_row] + f'| `{caller}` | `{callee}` | {reason} |\n' + before[first_row:])
            code, out = run(tree)
            failures += verdict(f'row {caller} -> {callee} ({reason or "no reason"})', code, out, True,
                                f'tie {caller} -> {callee}' in out)
        for old, new, said in BAD_FLOORS:
            plant(arch, before.replace(old, new))
            code, out = run(tree)
            failures += verdict(f'floors with {new}', code, out, True, said in out)
        # The map's prose: code blocks and tables do not count, words do.
        for extra, reported in [('\n```\n' + 'code ' * 1300 + '\n```\n', False),
                                ('\n| a | b |\n|---|---|\n' + '| word | word |\n' * 1300, False),
                                ('\n' + 'word ' * 1300 + '\n', True)]:
            plant(arch, before + extra)
            code, out = run(tree)
            failures += verdict(f'a map with 1,300 more words ({extra[:12]!r}...)', code, out, reported,
                                'words outside code and tables' in out)
        plant(arch, before)
    cases = len(CASES) + len(CALLS) + len(UP_ROWS) + len(BAD_ROWS) + len(BAD_FLOORS) + 3
    print(f'{cases - failures} passed, {failures} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
