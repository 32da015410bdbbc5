#!/usr/bin/python3
"""Prints the id of the first X window whose _NET_WM_NAME (UTF-8) is the
given caption, waiting up to the given seconds. Usage:
find-x-window.py CAPTION [SECONDS]"""
import sys
import time

from Xlib import display


def find(d, window, atom, utf8, caption):
    try:
        prop = window.get_full_property(atom, utf8)
        if prop and prop.value.decode("utf-8", "replace") == caption:
            return window.id
        children = window.query_tree().children
    except Exception:
        return None
    for child in children:
        found = find(d, child, atom, utf8, caption)
        if found:
            return found
    return None


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: find-x-window.py CAPTION [SECONDS]")
    caption = sys.argv[1]
    deadline = time.time() + (float(sys.argv[2]) if len(sys.argv) == 3 else 30)
    d = display.Display()
    atom = d.intern_atom("_NET_WM_NAME")
    utf8 = d.intern_atom("UTF8_STRING")
    while time.time() < deadline:
        found = find(d, d.screen().root, atom, utf8, caption)
        if found:
            print(found)
            return
        time.sleep(0.1)
    sys.exit(1)


if __name__ == "__main__":
    main()
