#!/usr/bin/env python3
"""Plants includes that break the layering into a copy of the tree and checks
that tools/check_includes.py names each of them and fails, and that it
passes the planted includes that the rules allow."""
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
    ('core/log.cpp', 'font/font_cache.h', True),          # up the layers, not a hooks header
    ('platform/system/clock.cpp', 'core/log.h', True),    # platform reaches up into core
    ('game/main.cpp', 'core/log.h', True),                # the game sees only movra.h
    ('sound/sound_system.cpp', 'graphics/graph_table.h', True),  # a peer's private header
    ('sound/sound_system.cpp', 'graphics/graphics_hooks.h', False),  # a peer's hooks header
    ('graphics/graph_table.cpp', 'platform/display/display.h', False),  # down the layers
]


def run(tree):
    done = subprocess.run([sys.executable, os.path.join(ROOT, 'tools', 'check_includes.py'), tree],
                          capture_output=True, text=True)
    return done.returncode, done.stdout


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
            with open(full, encoding='utf-8') as f:
                before = f.read()
            with open(full, 'w', encoding='utf-8') as f:
                f.write(f'#include "{target}"\n' + before)
            code, out = run(tree)
            named = f'{path}: "{target}"' in out
            if named != reported or (code != 0) != reported:
                failures += 1
                print(f'{path} including {target}: exit {code}, expected '
                      f'{"a report" if reported else "a pass"}\n{out}')
            with open(full, 'w', encoding='utf-8') as f:
                f.write(before)
    print(f'{len(CASES) - failures} passed, {failures} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
