"""The card pictures: cell k of "card" shows the thing card k of the card table names.

Most faces are colour emoji from Debian's Noto Color Emoji; the hydrangea and the
sugar cubes have no emoji and are drawn here. Also the card back.
"""
import math
import random

import numpy as np
from PIL import Image, ImageDraw

import resource_art as art

CELL = 64
SCALE = 4
BORDER = (92, 78, 60)      # the frame and the neutral colour of the card's edge
FACE = (252, 248, 238)
PICTURE = 50

# One picture per card, in card-table order (see tools/card_names.tsv).
PICTURES = [
    "hydrangea", "🦑", "🐶", "🐱", "🍎", "🌸", "☀️", "🌙", "⭐", "☔",
    "sugar", "🐟", "🐙", "🦀", "🦐", "🐋", "🐬", "🐢", "🐸", "🐌",
    "🦋", "🐝", "🐞", "🐰", "🐭", "🐮", "🐴", "🐷", "🐔", "🐻",
    "🐵", "🐘", "🦆", "🦁", "🐯", "🦉", "🦊", "🐍", "🐉", "🍓",
    "🍌", "🍇", "🍉", "🍑", "🍐", "🍅", "🍆", "🌽", "🍄", "🍙",
    "🍣", "🥚", "🍰", "🍦", "☕", "🍵", "🍺", "🍡", "🍛", "🥢",
    "🚗", "🚃", "🚉", "✈️", "🚢", "🚲", "🚀", "🏠", "⛰️", "🌳",
    "🌹", "🌻", "🍁", "⛄", "🔥", "💧", "⚡", "🌈", "☁️", "📒",
    "✏️", "✂️", "⏰", "🔑", "🔔", "👓", "👒", "👟", "👕", "⚽",
    "🎸", "🥁", "📷", "📱", "📺", "💡", "🎁", "🍭", "👑", "👻",
]
assert len(PICTURES) == 100


def card_shape(fill_outer, fill_inner, cell=CELL):
    s = cell * SCALE
    im = art.canvas(s, s)
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((0, 0, s - 1, s - 1), radius=9 * SCALE, fill=fill_outer)
    d.rounded_rectangle((2 * SCALE, 2 * SCALE, s - 1 - 2 * SCALE, s - 1 - 2 * SCALE), radius=7 * SCALE,
                        fill=fill_inner)
    return im


def draw_hydrangea(size):
    """A ball of small four-petalled florets in blue and violet over two leaves."""
    s = size * SCALE
    im = art.canvas(s, s)
    d = ImageDraw.Draw(im)
    rng = random.Random(7)
    # Leaves first, so the flower head overlaps them.
    for angle, dx in ((-35, -1), (35, 1)):
        leaf = art.canvas(s, s)
        ld = ImageDraw.Draw(leaf)
        cx, cy = s // 2, int(s * 0.72)
        ld.ellipse((cx - s * 0.14, cy - s * 0.30, cx + s * 0.14, cy + s * 0.08), fill=(64, 150, 66),
                   outline=(30, 90, 36), width=SCALE)
        ld.line((cx, cy - s * 0.26, cx, cy + s * 0.06), fill=(30, 90, 36), width=SCALE * 2)
        leaf = leaf.rotate(angle, center=(cx, cy + s * 0.08), resample=Image.BICUBIC)
        im.alpha_composite(leaf, (int(dx * s * 0.24), int(s * 0.05)))
    cx, cy, r = s * 0.5, s * 0.40, s * 0.34
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(80, 90, 180))
    florets = []
    for _ in range(34):
        a = rng.uniform(0, 2 * math.pi)
        t = math.sqrt(rng.uniform(0, 1)) * r * 0.92
        florets.append((cx + t * math.cos(a), cy + t * math.sin(a) * 0.95))
    florets.sort(key=lambda p: p[1])
    for x, y in florets:
        mix = (y - (cy - r)) / (2 * r) + rng.uniform(-0.25, 0.25)
        mix = min(1.0, max(0.0, mix))
        base = np.array((110, 150, 240)) * (1 - mix) + np.array((170, 110, 215)) * mix
        col = tuple(int(c) for c in base)
        light = tuple(min(255, int(c * 1.25 + 25)) for c in base)
        pr = s * 0.062
        rot = rng.uniform(0, math.pi / 2)
        for k in range(4):
            ang = rot + k * math.pi / 2
            px, py = x + math.cos(ang) * pr * 0.9, y + math.sin(ang) * pr * 0.9
            d.ellipse((px - pr, py - pr, px + pr, py + pr), fill=col, outline=(60, 60, 140), width=SCALE // 2)
        d.ellipse((x - pr * 0.55, y - pr * 0.55, x + pr * 0.55, y + pr * 0.55), fill=light)
        d.ellipse((x - pr * 0.2, y - pr * 0.2, x + pr * 0.2, y + pr * 0.2), fill=(250, 240, 170))
    return art.shrink(im, size, size)


def draw_sugar(size):
    """Three sugar cubes, two below and one on top, with a few loose grains."""
    s = size * SCALE
    im = art.canvas(s, s)
    d = ImageDraw.Draw(im)
    rng = random.Random(3)
    edge = (110, 112, 135)
    e = s * 0.27  # cube edge on screen

    def cube(x, y):
        # (x, y) is the front-bottom corner; isometric-ish faces.
        top = [(x, y - e), (x + e * 0.95, y - e - e * 0.45), (x, y - e - e * 0.9), (x - e * 0.95, y - e - e * 0.45)]
        left = [(x - e * 0.95, y - e * 0.45), (x, y), (x, y - e), (x - e * 0.95, y - e - e * 0.45)]
        right = [(x, y), (x + e * 0.95, y - e * 0.45), (x + e * 0.95, y - e - e * 0.45), (x, y - e)]
        for face, col in ((left, (214, 216, 228)), (right, (188, 190, 206)), (top, (255, 255, 255))):
            d.polygon(face, fill=col, outline=edge, width=SCALE)
        for face, col in ((left, (196, 198, 214)), (right, (170, 172, 190)), (top, (226, 228, 240))):
            xs = [p[0] for p in face]
            ys = [p[1] for p in face]
            for _ in range(26):
                u, v = rng.random(), rng.random()
                a, b, c, q = face
                px = a[0] + (b[0] - a[0]) * u + (q[0] - a[0]) * v
                py = a[1] + (b[1] - a[1]) * u + (q[1] - a[1]) * v
                if min(xs) + 3 < px < max(xs) - 3 and min(ys) + 3 < py < max(ys) - 3:
                    d.ellipse((px - SCALE * 0.6, py - SCALE * 0.6, px + SCALE * 0.6, py + SCALE * 0.6), fill=col)

    base = s * 0.93
    cube(s * 0.25, base)
    cube(s * 0.75, base)
    cube(s * 0.5, base - e * 1.0)
    for _ in range(0):
        x, y = 0, 0
        d.rectangle((x, y, x + SCALE * 1.5, y + SCALE * 1.5), fill=(235, 236, 245), outline=edge)
    return art.shrink(im, size, size)


def picture(k, size=PICTURE):
    p = PICTURES[k]
    if p == "hydrangea":
        return draw_hydrangea(size)
    if p == "sugar":
        return draw_sugar(size)
    return art.emoji(p, size)


def card_face(k, cell=CELL):
    """Card k's face; other cell sizes serve the title's key art."""
    size = PICTURE * cell // CELL
    im = art.shrink(card_shape(BORDER, FACE, cell), cell, cell)
    im.alpha_composite(picture(k, size), ((cell - size) // 2, (cell - size) // 2))
    return art.keyed(im, BORDER)


def card_sheet():
    sheet = Image.new("RGB", (CELL * 10, CELL * 10), art.MAGENTA)
    for k in range(100):
        sheet.paste(card_face(k), ((k % 10) * CELL, (k // 10) * CELL))
    return sheet


def card_back():
    s = CELL * SCALE
    im = card_shape(BORDER, (36, 62, 140))
    pattern = art.canvas(s, s)
    d = ImageDraw.Draw(pattern)
    step = 6 * SCALE
    for i in range(-s, 2 * s, step):
        d.line((i, 0, i + s, s), fill=(80, 110, 190), width=SCALE)
        d.line((i, 0, i - s, s), fill=(80, 110, 190), width=SCALE)
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle((5 * SCALE, 5 * SCALE, s - 1 - 5 * SCALE, s - 1 - 5 * SCALE),
                                           radius=5 * SCALE, fill=255)
    im.paste(pattern, (0, 0), Image.composite(pattern, art.canvas(s, s), mask).split()[3])
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((5 * SCALE, 5 * SCALE, s - 1 - 5 * SCALE, s - 1 - 5 * SCALE), radius=5 * SCALE,
                        outline=(230, 190, 80), width=SCALE)
    c, r = s // 2, 17 * SCALE
    d.ellipse((c - r, c - r, c + r, c + r), fill=(240, 200, 90), outline=(120, 80, 20), width=SCALE)
    f = art.font(art.JP_BOLD, 22 * SCALE)
    d.text((c, c + SCALE), "ヌ", font=f, fill=(150, 40, 40), anchor="mm")
    return art.keyed(art.shrink(im, CELL, CELL), BORDER)
