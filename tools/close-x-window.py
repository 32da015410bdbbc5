#!/usr/bin/python3
"""Asks an X window to close the way a window manager's close button does:
a WM_DELETE_WINDOW client message. Usage: close-x-window.py WINDOW_ID"""
import sys

from Xlib import X, display, protocol


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: close-x-window.py WINDOW_ID")
    d = display.Display()
    win = d.create_resource_object("window", int(sys.argv[1], 0))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    if delete not in (win.get_wm_protocols() or []):
        sys.exit("window does not take WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=win, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event, event_mask=X.NoEventMask)
    d.sync()


if __name__ == "__main__":
    main()
