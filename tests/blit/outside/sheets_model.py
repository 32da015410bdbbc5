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


# ---- the shapes ----------------------------------------------------------------

def shape_colour(st, r, g, b):
    """The colour as the screen holds it, through the bright colour (x b / 255)."""
    lay = st.lay
    s = lay.from_rgb(r, g, b)
    c8 = [(c * 255) // m for c, m in zip(lay.chans(s), lay.maxes)]
    c8 = [(c * br) // 255 for c, br in zip(c8, st.bright)]
    return lay.from_rgb(*c8)


def shape_pixel(st, s, d, direct=False):
    """New value of one shape pixel; None = not written."""
    lay, mode, p = st.lay, st.mode, st.p
    if mode not in (0, 1, 2, 3, 4) or (mode in (1, 2, 3) and p == 0):
        return None
    if mode == 0 or (mode == 1 and p == 255):
        return s
    sc, dc = lay.chans(s), lay.chans(d)
    if direct:
        out = []
        for x, y, m, wd in zip(sc, dc, lay.maxes, lay.widths):
            if mode == 1:
                n = (y * (255 - p) + x * p) >> 8
            elif mode == 2:
                n = (y * 256 + x * p) >> 8
                n = m if (n >> wd) & 1 else n
            elif mode == 3:
                n = max(0, (y * 256 - x * p)) >> 8
            else:
                n = (y * x) // m
            out.append(n)
        return lay.pack(out)
    if mode == 1:
        return lay.pack([T(255 - p, y) + T(p, x) for x, y in zip(sc, dc)])
    if mode == 4:
        return lay.pack([(x * y) // m for x, y, m in zip(sc, dc, lay.maxes)])
    S = lay.pack([T(p, x) for x in sc])
    return packed_add(lay, d, S, lay.F) if mode == 2 else packed_sub(lay, d, S, lay.F)


def put(st, scr, pts, s, direct=False):
    for x, y in pts:
        if 0 <= x < 640 and 0 <= y < 480:
            out = shape_pixel(st, s, int(scr[y, x]), direct)
            if out is not None:
                scr[y, x] = out


def line_points(x1, y1, x2, y2, truncated=False):
    """The line's pixels; `truncated` truncates the intercepts first, as the line array does."""
    L, T_, R, B = 0, 0, 640, 480

    def orient(ax, ay, bx, by, cx, cy):
        v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
        return (v > 0) - (v < 0)

    def within(ax, ay, bx, by, cx, cy):
        return min(ax, bx) <= cx <= max(ax, bx) and min(ay, by) <= cy <= max(ay, by)

    def crosses(cx, cy, dx, dy):
        o1, o2 = orient(x1, y1, x2, y2, cx, cy), orient(x1, y1, x2, y2, dx, dy)
        o3, o4 = orient(cx, cy, dx, dy, x1, y1), orient(cx, cy, dx, dy, x2, y2)
        if o1 != o2 and o3 != o4:
            return True
        return ((o1 == 0 and within(x1, y1, x2, y2, cx, cy)) or (o2 == 0 and within(x1, y1, x2, y2, dx, dy)) or
                (o3 == 0 and within(cx, cy, dx, dy, x1, y1)) or (o4 == 0 and within(cx, cy, dx, dy, x2, y2)))

    def inside(x, y):
        return L <= x <= R - 1 and T_ <= y <= B - 1

    if not (inside(x1, y1) or inside(x2, y2) or crosses(L, T_, R - 1, T_) or crosses(R - 1, T_, R - 1, B - 1) or
            crosses(R - 1, B - 1, L, B - 1) or crosses(L, B - 1, L, T_)):
        return []
    kx = (x2 - x1) / (y2 - y1) if y1 != y2 else 0.0
    ky = (y2 - y1) / (x2 - x1) if x1 != x2 else 0.0
    cx, cy = x1 - kx * y1, y1 - ky * x1
    if truncated:
        cx, cy = float(trunc(cx)), float(trunc(cy))
    if x1 < L: x1, y1 = L, trunc(cy + ky * L)
    if x1 >= R: x1, y1 = R - 1, trunc(cy + ky * (R - 1))
    if x2 < L: x2, y2 = L - 1, trunc(cy + ky * (L - 1))
    if x2 >= R: x2, y2 = R, trunc(cy + ky * R)
    if y1 < T_: y1, x1 = T_, trunc(kx * T_ + cx)
    if y1 >= B: y1, x1 = B - 1, trunc(kx * (B - 1) + cx)
    if y2 < T_: y2, x2 = T_ - 1, trunc(kx * (T_ - 1) + cx)
    if y2 >= B: y2, x2 = B, trunc(kx * B + cx)
    x1, y1 = min(max(x1, L), R - 1), min(max(y1, T_), B - 1)
    x2, y2 = min(max(x2, L - 1), R), min(max(y2, T_ - 1), B)
    dx, dy = abs(x2 - x1), abs(y2 - y1)
    sx, sy = (-1 if x2 < x1 else 1), (-1 if y2 < y1 else 1)
    n = max(dx, dy)
    if dx >= dy:
        return [(x1 + sx * i, y1 + sy * (i * dy // dx)) for i in range(n)]
    return [(x1 + sx * (i * dx // dy), y1 + sy * i) for i in range(n)]


def circle_v(r, u):
    if r == 0:
        return 0
    w = math.isqrt(max(r * r - u * u, 0)) + 2
    while w >= 0 and not (2 * u * u + w * w + (w - 1) * (w - 1) < 2 * r * r):
        w -= 1
    return w


def circle_points(x, y, r):
    pts = [(x - r, y), (x + r, y), (x, y + r), (x, y - r)]
    u = 1
    while u <= circle_v(r, u):
        v = circle_v(r, u)
        pts += [(x - v, y + u), (x + v, y + u), (x - v, y - u), (x + v, y - u),
                (x - u, y + v), (x + u, y + v), (x - u, y - v), (x + u, y - v)]
        u += 1
    return pts


def rows_to_points(rows):
    return [(X, Y) for Y, (a, b) in rows.items() for X in range(a, b + 1)]


def widen(rows, Y, a, b):
    lo, hi = rows.get(Y, (a, b))
    rows[Y] = (min(lo, a), max(hi, b))


def disc_points(x, y, r):
    rows = {}
    u = 0
    while u <= circle_v(r, u):
        v = circle_v(r, u)
        for Y in (y + u, y - u):
            widen(rows, Y, x - v, x + v)
        if 2 * (u + 1) ** 2 + v * v + (v - 1) ** 2 - 2 * r * r >= 0:
            for Y in (y + v, y - v):
                widen(rows, Y, x - u, x + u)
        u += 1
    return rows_to_points(rows)


def oval_points(x, y, rx, ry):
    wide = rx >= ry
    H, V, A, d1, d2 = rx, 0, 0, 3 - 2 * rx, 3 - 4 * rx
    K = rx * rx // ry if wide else ry * ry // rx
    pts = [(x - rx, y), (x + rx, y)]
    while True:
        h0, v0 = H, V
        if wide:
            if d1 < 0:
                A += ry
                if A >= K: A, V = A - K, V + 1
                d1, d2 = d1 + 4 * V + 2, d2 + 4 * V
            elif d2 >= 0:
                H -= 1
                d1, d2 = d1 - 4 * H, d2 + 2 - 4 * H
            else:
                H -= 1
                A += ry
                if A >= K: A, V = A - K, V + 1
                d1, d2 = d1 + 4 * (V - H) + 2, d2 + 4 * (V - H) + 2
        else:
            if d1 < 0:
                V += 1
                d1, d2 = d1 + 4 * V + 2, d2 + 4 * V
            else:
                A += rx
                if A >= K: A, H = A - K, H - 1
                if d2 >= 0:
                    d1, d2 = d1 - 4 * H, d2 + 2 - 4 * H
                else:
                    V += 1
                    d1, d2 = d1 + 4 * (V - H) + 2, d2 + 4 * (V - H) + 2
        if H <= 0:
            return pts + [(x + H, y - V), (x - H, y + V)]
        if H != h0 or V != v0:
            pts += [(x - H, y + V), (x + H, y + V), (x - H, y - V), (x + H, y - V)]


def filled_oval_points(x, y, rx, ry):
    rows = {}
    for X, Y in oval_points(x, y, rx, ry):
        widen(rows, Y, X, X)
    return rows_to_points(rows)


def triangle_pixels(v):
    """(x, y, column, row) of each pixel a triangle covers, in order."""
    one = 262144
    X = [p[0] * one + one // 2 for p in v]
    Y = [p[1] * one + one // 2 for p in v]

    def order(k):
        o = [0, 1, 2]
        for i in range(2):
            for j in range(i + 1, 3):
                if k[o[i]] > k[o[j]]:
                    o[i], o[j] = o[j], o[i]
        return o

    ox, oy = order(X), order(Y)
    a, b, c = (v[i] for i in ox)
    dxba, dyba, dxca, dyca = b[0] - a[0], b[1] - a[1], c[0] - a[0], c[1] - a[1]
    den = dyba * dxca - dxba * dyca
    if den == 0:
        return []
    duba, dvba, duca, dvca = b[2] - a[2], b[3] - a[3], c[2] - a[2], c[3] - a[3]

    def grad(num):
        return tdiv(num * one, den) & 0xFFFFFFFF

    dudx, dudy = grad(dyba * duca - dyca * duba), grad(duba * dxca - dxba * duca)
    dvdx, dvdy = grad(dyba * dvca - dvba * dyca), grad(dvba * dxca - dxba * dvca)
    xref, yref = tdiv(X[ox[0]], one), tdiv(Y[ox[0]], one)
    uref, vref = (a[2] << 18) & 0xFFFFFFFF, (a[3] << 18) & 0xFFFFFFFF
    t, m, bo = oy
    if Y[t] == Y[m]:
        lt = t if X[t] <= X[m] else m
        rt = m if lt == t else t
        left, right = [(X[lt], Y[lt], X[bo], Y[bo])], [(X[rt], Y[rt], X[bo], Y[bo])]
    elif Y[m] == Y[bo]:
        lb = m if X[m] <= X[bo] else bo
        rb = bo if lb == m else m
        left, right = [(X[t], Y[t], X[lb], Y[lb])], [(X[t], Y[t], X[rb], Y[rb])]
    elif (X[bo] - X[t]) / ((Y[bo] - Y[t]) / one) > (X[m] - X[t]) / ((Y[m] - Y[t]) / one):
        left = [(X[t], Y[t], X[m], Y[m]), (X[m], Y[m], X[bo], Y[bo])]
        right = [(X[t], Y[t], X[bo], Y[bo])]
    else:
        right = [(X[t], Y[t], X[m], Y[m]), (X[m] + 1, Y[m], X[bo], Y[bo])]
        left = [(X[t], Y[t], X[bo], Y[bo])]

    def lines(segs, reset):
        out, y = [], tdiv(segs[0][1], one)
        for i, (x0, y0, x1, y1) in enumerate(segs):
            h = tdiv(y1 - y0, one)
            step = tdiv(x1 - x0, h)
            if i and reset:
                y = tdiv(y0, one)
            for k in range(h):
                out.append((y, x0 + k * step))
                y += 1
        return out

    Ls, Rs = lines(left, True), lines(right, False)
    out = []
    for (y, xl), (_, xr) in zip(Ls, Rs):
        if not 0 <= y < 480:
            continue
        for x in range(max(tdiv(xl, one), 0), min(tdiv(xr, one), 639) + 1):
            u = (uref + ((x - xref) * dudx) + ((y - yref) * dudy)) & 0xFFFFFFFF
            w = (vref + ((x - xref) * dvdx) + ((y - yref) * dvdy)) & 0xFFFFFFFF
            out.append((x, y, u >> 18, w >> 18))
    return out


def draw_shape(st, scr, d):
    kind = d[0]
    if kind == "modi":
        # The public call takes the corners clockwise from the top left: the
        # graph's bottom-right corner third, its bottom-left fourth.
        pic, c = d[1], d[2:]
        q = c[0:4] + c[6:8] + c[4:6]
        W, H = pic.w, pic.h
        lay = st.lay
        for tri in (((q[0], q[1], 0, 0), (q[2], q[3], W, 0), (q[4], q[5], 0, H)),
                    ((q[2], q[3], W, 0), (q[4], q[5], 0, H), (q[6], q[7], W, H))):
            for x, y, c, r in triangle_pixels(tri):
                if c >= W or r >= H:
                    continue
                s, _ = pic.at(c, r)
                if st.trans == 1 and s == st.key:
                    continue
                scr[y, x] = s if (st.white or lay.other) else lay.pack(st.lit(s))
        return 0
    r, g, b = d[-4:-1] if kind not in ("line", "pixel") else d[-3:]
    s = shape_colour(st, r, g, b)
    fill = d[-1] if kind not in ("line", "pixel") else 0
    if kind == "box":
        x1, y1, x2, y2 = d[1:5]
        if fill:
            pts = [(x, y) for y in range(max(y1, 0), min(y2, 480)) for x in range(max(x1, 0), min(x2, 640))]
            put(st, scr, pts, s, direct=st.lay.other)
        else:
            for l in ((x1, y1, x2, y1), (x2 - 1, y1, x2, y2), (x2 - 1, y2 - 1, x1, y2), (x1, y2 - 1, x1, y1)):
                put(st, scr, line_points(*l), s)
        return 0
    if kind == "line":
        put(st, scr, line_points(*d[1:5]), s)
        return 0
    if kind == "pixel":
        x, y = d[1:3]
        if not (0 <= x < 640 and 0 <= y < 480):
            return -1
        put(st, scr, [(x, y)], s, direct=True)
        return 0
    if kind == "circle":
        x, y, rad = d[1:4]
        put(st, scr, disc_points(x, y, rad) if fill else circle_points(x, y, rad), s)
        return 0
    if kind == "oval":
        x, y, rx, ry = d[1:5]
        if rx == 0 or ry == 0:
            return -1
        rx, ry = abs(rx), abs(ry)
        put(st, scr, filled_oval_points(x, y, rx, ry) if fill else oval_points(x, y, rx, ry), s)
        return 0
    if kind == "tri":
        v = d[1:7]
        if fill:
            put(st, scr, [(x, y) for x, y, _, _ in triangle_pixels(((v[0], v[1], 0, 0), (v[2], v[3], 0, 0),
                                                                   (v[4], v[5], 0, 0)))], s)
        else:
            plain = Settings(st.lay, 0, 255, (255, 255, 255), 0, 0)
            s0 = st.lay.from_rgb(r, g, b)
            for l in ((v[0], v[1], v[2], v[3]), (v[2], v[3], v[4], v[5]), (v[4], v[5], v[0], v[1])):
                put(plain, scr, line_points(*l, truncated=True), s0)
        return 0
    raise ValueError(kind)


# Shapes that write each pixel once (radii without a diagonal step, ovals
# that are not flat), so the result does not depend on where old pixels are
# read from; the box outline's corners are blended by two of its lines.
SHAPES = [
    ("box", 40, 330, 120, 380, 250, 120, 30, 1), ("box", 600, 440, 700, 520, 30, 200, 90, 1),
    ("box", 150, 330, 230, 395, 20, 40, 250, 0), ("line", -40, 470, 700, -30, 240, 240, 240),
    ("line", 300, 400, 310, 300, 10, 250, 10), ("line", 302, -103, 979, 0, 255, 0, 0),
    ("pixel", 639, 479, 255, 255, 255), ("pixel", 640, 3, 255, 255, 255),
    ("circle", 520, 120, 60, 90, 160, 220, 1), ("circle", 30, 460, 45, 200, 80, 80, 1),
    ("circle", 420, 400, 12, 250, 250, 60, 0), ("circle", 630, 250, 25, 250, 250, 60, 0),
    ("oval", 330, 420, 70, 30, 120, 40, 200, 1), ("oval", 560, 380, 20, 70, 30, 230, 200, 1),
    ("oval", 250, 440, 40, 12, 240, 90, 10, 0), ("oval", 100, 420, 3, 5, 240, 240, 10, 0),
    ("oval", 20, 20, 0, 5, 0, 0, 0, 1),
    ("tri", 400, 40, 620, 90, 470, 200, 180, 60, 250, 1), ("tri", -30, 200, 60, 150, 10, 330, 60, 250, 180, 1),
    ("tri", 250, 300, 380, 330, 300, 380, 250, 250, 250, 0),
]


def shapes_of(mode, param):
    out = list(SHAPES)
    # The quad's diagonal is drawn by both of its triangles: shown only where
    # writing a texel twice gives the same pixel (copies of the keyed card).
    if mode == 0 or (mode == 1 and param == 255):
        out += [("modi", 1, 460, 300, 520, 330, 490, 380, 430, 350), ("modi", 1, 120, 200, 90, 200, 90, 222, 120, 222)]
    return out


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
        for d in draws_of(n) + shapes_of(mode, param):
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
    if len(got_results) != sum(len(draws_of(n)) + len(shapes_of(m, p))
                               for n, (m, p, _, _) in enumerate(sheets(bits))):
        print("draw_sheets gave %d results" % len(got_results))
        return 1

    failures = 0
    at = 0
    for n, (mode, param, bright, trans) in enumerate(sheets(bits)):
        st = Settings(lay, mode, param, bright, trans, key)
        scr = np.array(bg.px, dtype=np.uint32).reshape(480, 640)
        for d in draws_of(n) + shapes_of(mode, param):
            old = scr.copy()
            if d[0] in ("graph", "extend", "rota"):
                kind, pic = d[0], pics[d[1]]
                want = {"graph": draw_graph, "extend": draw_extend, "rota": draw_rota}[kind](st, scr, pic, *d[2:])
            else:
                want = draw_shape(st, scr, (d[0], pics[d[1]]) + d[2:] if d[0] == "modi" else d)
            if where == "mask":
                # Drawn into the mask surface and copied back keyed by its
                # colour key (0): blocked pixels and pixels drawn as 0 stay.
                keep = scr == 0
                keep[:, :100] = True
                if d[0] == "modi":
                    # Only the box of the corners is copied back, its last
                    # column and row included.
                    c = d[2:]
                    box = np.ones((480, 640), dtype=bool)
                    top, bottom = max(min(c[1::2]), 0), max(max(c[1::2]) + 1, 0)
                    left, right = max(min(c[0::2]), 0), max(max(c[0::2]) + 1, 0)
                    box[top:bottom, left:right] = False
                    keep |= box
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
