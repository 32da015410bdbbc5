#!/usr/bin/python3
"""A stand-in input method on the session bus, speaking the portal protocol
SDL's fcitx front end uses. Letters k, n, j, w compose かんじを (the cursor at
its end), Space converts かんじ to 漢字 (highlighted) and かんじを to 漢字 (the
highlighted clause) followed by を, Return commits it (an empty preedit, then
the text), Esc empties it. Every call is logged, one a line,
to the file given as the first argument. Prints "ready" once it owns the name."""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IM_IFACE = "org.fcitx.Fcitx.InputMethod1"
IC_IFACE = "org.fcitx.Fcitx.InputContext1"
HIGHLIGHT = 1 << 4
KANA = {ord("k"): "か", ord("n"): "ん", ord("j"): "じ", ord("w"): "を"}
SPACE, RETURN, ESCAPE = 0x20, 0xFF0D, 0xFF1B
log = open(sys.argv[1], "a", buffering=1, encoding="utf-8")


class Context(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.text, self.converted = "", False

    def show(self):
        if not self.text:
            self.UpdateFormattedPreedit(dbus.Array([], signature="(si)"), 0)
        elif self.converted:
            head = "漢字" if self.text.startswith("漢字") else self.text
            rest = self.text[len(head):]
            self.UpdateFormattedPreedit([(head, HIGHLIGHT)] + ([(rest, 0)] if rest else []), -1)
        else:
            self.UpdateFormattedPreedit([(self.text, 0)], len(self.text.encode()))

    @dbus.service.method(IC_IFACE, in_signature="uuubu", out_signature="b")
    def ProcessKeyEvent(self, sym, code, state, release, time):
        log.write("key %#x %s\n" % (sym, "up" if release else "down"))
        composing = bool(self.text)
        if release:
            return composing or sym in KANA
        if sym in KANA:
            self.text, self.converted = self.text + KANA[sym], False
        elif composing and sym == SPACE:
            self.text, self.converted = self.text.replace("かんじ", "漢字"), True
        elif composing and sym == RETURN:
            text, self.text = self.text, ""
            self.show()
            self.CommitString(text)
            return True
        elif composing and sym == ESCAPE:
            self.text = ""
        else:
            return False
        self.show()
        return True

    @dbus.service.method(IC_IFACE, in_signature="iiii")
    def SetCursorRect(self, x, y, w, h):
        log.write("rect %d %d %d %d\n" % (x, y, w, h))

    @dbus.service.method(IC_IFACE, in_signature="t")
    def SetCapability(self, caps):
        log.write("capability %#x\n" % caps)

    @dbus.service.method(IC_IFACE)
    def FocusIn(self):
        log.write("focus in\n")

    @dbus.service.method(IC_IFACE)
    def FocusOut(self):
        log.write("focus out\n")

    @dbus.service.method(IC_IFACE)
    def Reset(self):
        log.write("reset\n")
        self.text = ""

    @dbus.service.method(IC_IFACE)
    def DestroyIC(self):
        log.write("destroy\n")

    @dbus.service.signal(IC_IFACE, signature="a(si)i")
    def UpdateFormattedPreedit(self, segments, cursor):
        log.write("preedit %r %d\n" % ([str(s) for s, _ in segments], cursor))

    @dbus.service.signal(IC_IFACE, signature="s")
    def CommitString(self, text):
        log.write("commit %s\n" % text)


class InputMethod(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/inputmethod")
        self.bus, self.contexts = bus, []

    @dbus.service.method(IM_IFACE, in_signature="a(ss)", out_signature="oay")
    def CreateInputContext(self, args):
        path = "/org/freedesktop/portal/inputcontext/%d" % (len(self.contexts) + 1)
        self.contexts.append(Context(self.bus, path))
        log.write("context %s for %s\n" % (path, dict((str(k), str(v)) for k, v in args)))
        return dbus.ObjectPath(path), dbus.ByteArray(bytes(16))


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
method = InputMethod(bus)
name = dbus.service.BusName("org.freedesktop.portal.Fcitx", bus)
print("ready", flush=True)
GLib.MainLoop().run()
