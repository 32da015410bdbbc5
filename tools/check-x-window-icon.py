#!/usr/bin/python3
"""Checks that an X window's _NET_WM_ICON holds the picture an icon file
shows, as PIL reads the file (its largest picture), waiting up to the given
seconds for the property. Usage: check-x-window-icon.py WINDOW_ID FILE.ico [SECONDS]"""
import sys
import time

from PIL import Image
from Xlib import X, display


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: check-x-window-icon.py WINDOW_ID FILE.ico [SECONDS]")
    want = Image.open(sys.argv[2]).convert("RGBA")
    deadline = time.time() + (float(sys.argv[3]) if len(sys.argv) == 4 else 10)
    d = display.Display()
    win = d.create_resource_object("window", int(sys.argv[1], 0))
    atom = d.intern_atom("_NET_WM_ICON")
    values = None
    while time.time() < deadline:
        prop = win.get_full_property(atom, X.AnyPropertyType)
        if prop and len(prop.value) > 2:
            values = [int(v) & 0xFFFFFFFF for v in prop.value]
            break
        time.sleep(0.1)
    if values is None:
        sys.exit("the window has no _NET_WM_ICON")
    # One or more pictures: width, height, then ARGB pixels row by row.
    w, h = want.size
    expected = [a << 24 | r << 16 | g << 8 | b for r, g, b, a in want.getdata()]
    at = 0
    while at + 2 <= len(values):
        pw, ph = values[at], values[at + 1]
        pixels = values[at + 2:at + 2 + pw * ph]
        if (pw, ph) == (w, h):
            wrong = [i for i in range(w * h) if pixels[i] != expected[i]]
            if wrong:
                i = wrong[0]
                sys.exit("_NET_WM_ICON pixel %d,%d is %08x, the file's %08x (%d differ)"
                         % (i % w, i // w, pixels[i], expected[i], len(wrong)))
            return
        at += 2 + pw * ph
    sys.exit("_NET_WM_ICON holds no %d x %d picture" % (w, h))


if __name__ == "__main__":
    main()
