#!/usr/bin/python3
# Writes the pictures and the list of draws for draw_sheets, runs it, and
# compares every saved screen with a model of the drawing arithmetic written
# here from the stated rules, fed PIL's own decoding of the pictures.
# Usage: sheets_model.py PROGRAM BITS(32|16|15|12|window|front|graph|mask) WORKDIR
# (16 is a 16-bit screen in 5:6:5, 15 one in 5:5:5 and 12 one in 4:4:4, the
# program started with MOVRA_DISPLAY_16 saying which; window draws onto the
# front buffer of a window on a 32-bit desktop, front onto the front buffer
# of a 32-bit full screen, graph onto a screen-sized graph, mask through a
# mask screen that blocks the columns left of 100.)
import math
import os
import random
import subprocess
import sys

import numpy as np
from PIL import Image

MAGENTA = (255, 0, 255)


# ---- the pictures ---------------------------------------------------------

def make_pictures(d):
    rnd = random.Random(11)
    bg = Image.new("RGB", (640, 480))
    bg.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(640 * 480)])
    bg.save(os.path.join(d, "background.bmp"))

    w, h = 37, 29
    sp = Image.new("RGBA", (w, h))
    for y in range(h):
        for x in range(w):
            dist = math.hypot((x - w / 2 + 0.5) / (w / 2), (y - h / 2 + 0.5) / (h / 2))
            a = 255 if dist < 0.55 else max(0, int(255 * (1 - dist) / 0.45))
            if y == 3:
                a = x * 255 // (w - 1)
            c = (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
            roll = rnd.randrange(10)
            if roll == 0:
                c = MAGENTA
            elif roll == 1:
                c = rnd.choice([(255, 255, 255), (0, 0, 0), (255, 0, 0), (0, 255, 0)])
            sp.putpixel((x, y), c + (a,))
    sp.save(os.path.join(d, "sprite.png"))

    w, h = 30, 22
    cd = Image.new("RGB", (w, h), MAGENTA)
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            c = (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
            roll = rnd.randrange(8)
            if roll == 0:
                c = MAGENTA
            elif roll == 1:
                c = (255, 255, 255)
            elif roll == 2:
                c = (253, 2, 250)  # the key once channels are cut to 5 bits
            cd.putpixel((x, y), c)
    cd.save(os.path.join(d, "card.bmp"))


# ---- pixel values of the screen -------------------------------------------

class Layout:
    def __init__(self, bits):
        self.bits = 32 if bits == 32 else 16
        self.other = bits == 12
        if bits == 32:
            self.shifts, self.widths = (16, 8, 0), (8, 8, 8)
            self.Q, self.K, self.L, self.F = 0xFEFEFF, 0x1010100, 0x10100, 8
        elif bits == 16:
            self.shifts, self.widths = (11, 5, 0), (5, 6, 5)
            self.Q, self.K, self.L, self.F = 0xF7DF, 0x10820, 0x0820, 5
        elif bits == 15:
            self.shifts, self.widths = (10, 5, 0), (5, 5, 5)
            self.Q, self.K, self.L, self.F = 0x7BDF, 0x8420, 0x0420, 5
        else:
            # 4:4:4, a layout without constants of its own: the bit above
            # each channel, each channel's lowest bit, the red width.
            self.shifts, self.widths = (8, 4, 0), (4, 4, 4)
            self.K, self.L, self.F = 0x1110, 0x111, 4
            self.Q = 0xFFF & ~self.K
        self.maxes = tuple((1 << wd) - 1 for wd in self.widths)
        self.masks = tuple(m << s for m, s in zip(self.maxes, self.shifts))
        self.keep = 0xFFFFFFFF if self.bits == 32 else 0xFFFF

    def from_rgb(self, r, g, b):
        return sum(((c >> (8 - wd)) << s) for c, wd, s in zip((r, g, b), self.widths, self.shifts))

    def chans(self, v):
        return [(v >> s) & m for s, m in zip(self.shifts, self.maxes)]

    def pack(self, ch):
        return sum(c << s for c, s in zip(ch, self.shifts))

    def to_rgb_cut(self, v):
        return tuple(c for c in self.chans(v))


def T(k, v):
    return (k * v) >> 8


class Picture:
    def __init__(self, path, lay, alpha):
        im = Image.open(path).convert("RGBA")
        self.w, self.h = im.size
        px = list(im.getdata())
        self.px = [lay.from_rgb(*p[:3]) for p in px]
        self.alpha = [p[3] for p in px] if alpha else None

    def at(self, c, r):
        i = r * self.w + c
        return self.px[i], (self.alpha[i] if self.alpha is not None else None)


# ---- the per-pixel rules ---------------------------------------------------

def packed_add(lay, d, x, F):
    E = (d & lay.Q) + (x & lay.Q)
    G = E & lay.K
    return ((G - (G >> F)) | ((d | x) & lay.L) | E) & lay.keep


def packed_sub(lay, d, x, F):
    E = ((d | lay.K) - (x & lay.Q)) & 0xFFFFFFFF
    G = E & lay.K
    return ((G - (G >> F)) & E) & lay.keep


def in_place(lay, s, d, w):
    out = 0
    for M in lay.masks:
        t = (((s & M) - (d & M)) & 0xFFFFFFFF) * w & 0xFFFFFFFF
        out |= (((t >> 8) + d) & 0xFFFFFFFF) & M
    return out


class Settings:
    def __init__(self, lay, mode, p, bright, trans, key):
        self.lay, self.mode, self.p, self.trans, self.key = lay, mode, p, trans, key
        self.white = bright == (255, 255, 255)
        self.bright = bright

    def unlit(self):
        return Settings(self.lay, self.mode, self.p, (255, 255, 255), self.trans, self.key)

    def lit(self, s):
        ch = self.lay.chans(s)
        return ch if self.white else [T(b, c) for b, c in zip(self.bright, ch)]


def unscaled_pixel(st, s, a, d):
    """One pixel of the unscaled drawer past its plain-copy path; None = not written."""
    lay, mode, p = st.lay, st.mode, st.p
    if lay.other:
        # Neither the alpha channel nor the bright colour is used there.
        st, a = st.unlit(), None
    if mode == 4:
        return lay.pack([(x * y) // m for x, y, m in zip(st.lit(s), lay.chans(d), lay.maxes)])
    if st.trans and s == st.key:
        return None
    if mode == 8:
        return s ^ d
    q = 256 - p if lay.bits == 32 else 255 - p
    sl, dc = st.lit(s), lay.chans(d)
    if mode == 0 or (mode == 1 and p == 255):
        if a is None:
            return lay.pack(sl)
        if a == 0:
            return None
        if st.white:
            return s if a == 255 else in_place(lay, s, d, a)
        if a == 255:
            return lay.pack(sl)
        return lay.pack([(x * a + y * (256 - a)) >> 8 for x, y in zip(sl, dc)])
    if mode == 1:
        if a is None:
            return lay.pack([T(p, x) + T(q, y) for x, y in zip(sl, dc)])
        if a == 0:
            return None
        ap = (a * p) >> 8
        if st.white:
            if a == 255:
                return lay.pack([T(p, x) + T(q, y) for x, y in zip(sl, dc)])
            return in_place(lay, s, d, ap)
        return lay.pack([(x * ap + y * (255 - ap)) >> 8 for x, y in zip(sl, dc)])
    # modes 2 and 3
    if a is None:
        xs = [T(p, x) for x in sl]
    elif a == 0:
        return None
    elif st.white:
        xs = [T(p, x) for x in sl] if a == 255 else [(x * ((a * p) >> 8)) >> 8 for x in sl]
    else:
        xs = [(x * ((a * p) >> 8)) >> 8 for x in sl]
    x = lay.pack(xs)
    return packed_add(lay, d, x, lay.F) if mode == 2 else packed_sub(lay, d, x, lay.F)


def scan_pixel(st, s, a, d, exact_trans):
    """One pixel of the stretching and rotating drawers; None = not written."""
    lay, mode, p = st.lay, st.mode, st.p
    if lay.other and (a is None or mode == 4):
        # The bright colour there goes only with an alpha channel.
        st = st.unlit()
    sl, dc = st.lit(s), lay.chans(d)
    if mode == 4:
        return lay.pack([(x * y) // m for x, y, m in zip(sl, dc, lay.maxes)])
    plain = (mode == 0 or (mode == 1 and p == 255)) and a is None and st.white
    if exact_trans:
        skip = st.trans == 1
    else:
        skip = (st.trans & 1) if plain else st.trans != 0
    if skip and s == st.key:
        return None
    if mode == 0 or (mode == 1 and p == 255):
        if a == 0:
            return None
        if a is None or a == 255:
            return s if st.white else lay.pack(sl)
        return lay.pack([(y * (256 - a) + x * a) >> 8 for x, y in zip(sl, dc)])
    if mode == 1:
        if a == 0:
            return None
        if a is None or a == 255:
            return lay.pack([T(p, x) + T(255 - p, y) for x, y in zip(sl, dc)])
        ap = (a * p) >> 8
        return lay.pack([(y * (256 - ap) + x * ap) >> 8 for x, y in zip(sl, dc)])
    if a == 0:
        return None
    xs = [T(p, x) for x in sl]
    if a is not None and a != 255:
        xs = [T(a, x) for x in xs]
    x = lay.pack(xs)
    # The stretching drawer fills by 5 bits in every 16-bit layout.
    F = 5 if lay.other and not exact_trans else lay.F
    return packed_add(lay, d, x, F) if mode == 2 else packed_sub(lay, d, x, F)


def writes_nothing(st, xor_drawn):
    if st.mode in (1, 2, 3) and st.p == 0:
        return True
    return st.mode not in (0, 1, 2, 3, 4) and not (xor_drawn and st.mode == 8 and st.lay.bits == 16)


# ---- the drawers' geometry -------------------------------------------------

def draw_graph(st, scr, pic, x, y):
    x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + pic.w, 640), min(y + pic.h, 480)
    if x1 <= x0 or y1 <= y0:
        return 0
    plain = (st.mode == 0 or (st.mode == 1 and st.p == 255)) and (
        (st.white and pic.alpha is None) or st.lay.other)
    if not plain and writes_nothing(st, True):
        return 0
    for Y in range(y0, y1):
        for X in range(x0, x1):
            s, a = pic.at(X - x, Y - y)
            if plain:
                out = None if (st.trans and s == st.key) else s
            else:
                out = unscaled_pixel(st, s, a, int(scr[Y, X]))
            if out is not None:
                scr[Y, X] = out
    return 0


def draw_extend(st, scr, pic, x1, y1, x2, y2):
    mx, my = x1 > x2, y1 > y2
    if mx:
        x1, x2 = x2, x1
    if my:
        y1, y2 = y2, y1
    W, H = x2 - x1, y2 - y1
    if W == 0 or H == 0:
        return -1
    if W == pic.w and H == pic.h and not mx and not my:
        return draw_graph(st, scr, pic, x1, y1)
    sx, sy = (W * 65536) // pic.w, (H * 65536) // pic.h
    cx0, cy0, cx1, cy1 = max(x1, 0), max(y1, 0), min(x2, 640), min(y2, 480)
    cx0, cx1 = min(cx0, 640), max(cx1, 0)
    cy0, cy1 = min(cy0, 480), max(cy1, 0)
    if cx1 <= cx0 or cy1 <= cy0:
        return -1
    if writes_nothing(st, False):
        return 0
    for Y in range(cy0, cy1):
        v = ((Y - y1) * 65536) // sy
        r = pic.h - 1 - v if my else v
        for X in range(cx0, cx1):
            u = ((X - x1) * 65536) // sx
            c = pic.w - 1 - u if mx else u
            s, a = pic.at(c, r)
            out = scan_pixel(st, s, a, int(scr[Y, X]), False)
            if out is not None:
                scr[Y, X] = out
    return 0


def trunc(v):
    return int(math.trunc(v)) if math.isfinite(v) else 0


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def draw_rota(st, scr, pic, x, y, scale, angle):
    C, S = trunc(math.cos(angle) * 262144.0), trunc(math.sin(angle) * 262144.0)
    hw, hh = trunc(pic.w * scale * 0.5), trunc(pic.h * scale * 0.5)
    px, py = x * 262144, y * 262144
    cx = [px - hw * C + hh * S, px - hw * C - hh * S, px + hw * C - hh * S, px + hw * C + hh * S]
    cy = [py - hw * S - hh * C, py - hw * S + hh * C, py + hw * S + hh * C, py + hw * S - hh * C]
    du, dv = trunc(C / scale), trunc(-S / scale)
    left, top = tdiv(min(cx), 262144) - 2, tdiv(min(cy), 262144) - 2
    right, bottom = tdiv(max(cx), 262144) + 4, tdiv(max(cy), 262144) + 4
    left, right = min(max(left, 0), 640), min(max(right, 0), 640)
    top, bottom = min(max(top, 0), 480), min(max(bottom, 0), 480)
    if left >= right or top >= bottom:
        return 0
    if writes_nothing(st, False):
        return 0

    def u_of(r):
        return trunc(((left - x) * C + (r - y) * S) / scale) + (pic.w >> 1) * 262144

    def v_of(r):
        return trunc(((r - y) * C - (left - x) * S) / scale) + (pic.h >> 1) * 262144

    n = bottom - top
    uT, vT = u_of(top), v_of(top)
    dU, dV = tdiv(u_of(bottom) - uT, n), tdiv(v_of(bottom) - vT, n)
    for k in range(n):
        u, v = uT + k * dU, vT + k * dV
        for X in range(left, right):
            i, j = tdiv(u, 262144), tdiv(v, 262144)
            if 0 <= i < pic.w and 0 <= j < pic.h:
                s, a = pic.at(i, j)
                out = scan_pixel(st, s, a, int(scr[top + k, X]), True)
                if out is not None:
                    scr[top + k, X] = out
            u += du
            v += dv
    return 0


# ---- the sheets --------------------------------------------------------------

DRAWS = [
    ("graph", 0, 20, 20), ("graph", 1, 80, 24), ("graph", 0, -11, 300), ("graph", 1, 625, 470),
    ("extend", 0, 140, 20, 230, 90), ("extend", 1, 300, 90, 250, 30), ("extend", 0, 30, 160, 12, 150),
    ("extend", 1, -13, 200, 40, 260), ("extend", 1, 330, 140, 360, 162), ("extend", 0, 700, 10, 740, 40),
    ("extend", 0, 660, 300, 600, 345),
    ("rota", 0, 120, 260, 1.0, 0.0), ("rota", 1, 200, 260, 1.0, math.pi / 2), ("rota", 0, 280, 260, 1.5, 0.7),
    ("rota", 1, 380, 260, 0.6, -2.3), ("rota", 0, 470, 260, 2.0, math.pi), ("rota", 1, 636, 2, 1.3, 1.1),
    ("graph", 0, 700, 10), ("extend", 0, 50, 50, 50, 90), ("extend", 1, 50, 400, 90, 400),
]


# Sides and positions whose 16.16 and 14.18 products pass 32 bits: a
# rectangle over 65536 pixels high, another as wide and mirrored, a picture
# scaled past 8191 pixels showing its corner, and a centre far enough off
# that a 32-bit product would wrap it back onto the screen. Drawn on every
# sixth sheet (the model is slow on large areas).
BIG_DRAWS = [
    ("extend", 0, 250, -40000, 290, 40000), ("extend", 1, 200, -70000, -66000, 120),
    ("rota", 1, -9653, -7356, 660.0, 0.02), ("rota", 0, 16704, 16624, 1.0, 0.5),
]


def draws_of(n):
    return DRAWS + (BIG_DRAWS if n % 6 == 0 else [])


def sheets(bits):
    modes = [(0, 255), (1, 128), (1, 255), (1, 1), (1, 0), (2, 200), (2, 255), (3, 90), (4, 37), (5, 128)]
    modes.append((8, 0))
    brights = [(255, 255, 255), (200, 140, 60), (255, 255, 254)]
    out = []
    for mode, param in modes:
        for bright in brights:
            for trans in (0, 1):
                out.append((mode, param, bright, trans))
    out.append((1, 100, (255, 255, 255), 2))
    out.append((0, 255, (90, 255, 255), 2))
    return out


def main():
    program, work = sys.argv[1], sys.argv[3]
    where = sys.argv[2] if sys.argv[2] in ("window", "front", "graph", "mask") else None
    bits = 32 if where else int(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    make_pictures(work)
    lay = Layout(bits)
    pics = [Picture(os.path.join(work, "sprite.png"), lay, True),
            Picture(os.path.join(work, "card.bmp"), lay, False)]
    bg = Picture(os.path.join(work, "background.bmp"), lay, False)
    key = lay.from_rgb(*MAGENTA)

    lines = []
    for n, (mode, param, bright, trans) in enumerate(sheets(bits)):
        lines.append("sheet %d %d %d %d %d %d" % ((mode, param) + bright + (trans,)))
        for d in draws_of(n):
            lines.append(" ".join(repr(v) for v in d).replace("'", ""))
        lines.append("save sheet%d.bmp" % n)
    with open(os.path.join(work, "list.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    # Each run is its own instance, whatever else runs on the machine.
    env = dict(os.environ, MOVRA_HOST="headless", MOVRA_INSTANCE_SCOPE="process")
    if bits in (15, 12):
        env["MOVRA_DISPLAY_16"] = "555" if bits == 15 else "444"
    args = [program, "32" if bits == 32 else "16", "list.txt", "results.txt"] + ([where] if where else [])
    res = subprocess.run(args, cwd=work, env=env)
    if res.returncode != 0:
        print("draw_sheets exited with", res.returncode)
        return 1
    with open(os.path.join(work, "results.txt")) as f:
        got_results = [int(v) for v in f.read().split()]
    if len(got_results) != sum(len(draws_of(n)) for n in range(len(sheets(bits)))):
        print("draw_sheets gave %d results" % len(got_results))
        return 1

    failures = 0
    at = 0
    for n, (mode, param, bright, trans) in enumerate(sheets(bits)):
        st = Settings(lay, mode, param, bright, trans, key)
        scr = np.array(bg.px, dtype=np.uint32).reshape(480, 640)
        for d in draws_of(n):
            kind, pic = d[0], pics[d[1]]
            old = scr.copy()
            want = {"graph": draw_graph, "extend": draw_extend, "rota": draw_rota}[kind](st, scr, pic, *d[2:])
            if where == "mask":
                # Drawn into the mask surface and copied back keyed by its
                # colour key (0): blocked pixels and pixels drawn as 0 stay.
                keep = scr == 0
                keep[:, :100] = True
                scr[keep] = old[keep]
            if got_results[at] != want:
                failures += 1
                print("sheet %d %s: result %d, model %d" % (n, d, got_results[at], want))
            at += 1
        saved = np.array(Image.open(os.path.join(work, "sheet%d.bmp" % n)).convert("RGB"), dtype=np.uint32)
        cut = [(saved[:, :, i] >> (8 - wd)) for i, wd in enumerate(lay.widths)]
        model = [(scr >> s) & m for s, m in zip(lay.shifts, lay.maxes)]
        bad = np.zeros((480, 640), dtype=bool)
        for c in range(3):
            bad |= cut[c] != model[c]
        if bad.any():
            failures += 1
            ys, xs = np.nonzero(bad)
            print("sheet %d (mode %d param %d bright %s trans %d): %d pixels differ, first at (%d,%d) saved %s model %s"
                  % (n, mode, param, bright, trans, bad.sum(), xs[0], ys[0],
                     [int(cut[c][ys[0], xs[0]]) for c in range(3)],
                     [int(model[c][ys[0], xs[0]]) for c in range(3)]))
    print("%d sheets, %d failures" % (len(sheets(bits)), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
