"""The game's pictures other than the card faces: logo, title, wall, cursors, card
back, band, popups, player panels, the two bitmap fonts, the ready mark and the
flash. Sizes and divisions are the ones the game divides the files by.
"""
import math
import random

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import resource_art as art
import resource_cards as cards

P1 = (232, 64, 52)
P2 = (40, 110, 232)
INK = (28, 24, 40)     # outlines, and the neutral colour edges are blended onto


def grid(cells, columns, rows, w, h):
    sheet = Image.new("RGB", (columns * w, rows * h), art.MAGENTA)
    for i, cell in enumerate(cells):
        sheet.paste(cell, ((i % columns) * w, (i // columns) * h))
    return sheet


def noise(w, h, amount, seed):
    rng = np.random.default_rng(seed)
    return rng.normal(0.0, amount, (h, w, 1)).astype(np.float32)


def felt(w, h, top, bottom, seed):
    g = np.asarray(art.vertical_gradient(w, h, top, bottom)).astype(np.float32)
    g[..., :3] += noise(w, h, 5.0, seed)
    return Image.fromarray(np.clip(g, 0, 255).astype(np.uint8), "RGBA")


def fit_font(path, text, max_w, max_h, start):
    size = start
    while size > 8:
        f = art.font(path, size)
        box = ImageDraw.Draw(art.canvas(1, 1)).textbbox((0, 0), text, font=f, anchor="la")
        if box[2] - box[0] <= max_w and box[3] - box[1] <= max_h:
            return f
        size -= 2
    return art.font(path, size)


# ---------------------------------------------------------------- logo, title

def logo():
    w, h, s = 300, 70, 4
    im = art.canvas(w * s, h * s, (0, 0, 0, 255))
    d = ImageDraw.Draw(im)
    # Emblem: two overlapping cards.
    for i, (col, dx, ang) in enumerate((((60, 120, 230), 0, -12), ((240, 90, 70), 16, 10))):
        card = art.canvas(60 * s, 60 * s)
        cd = ImageDraw.Draw(card)
        cd.rounded_rectangle((12 * s, 6 * s, 48 * s, 54 * s), radius=6 * s, fill=col, outline=(255, 255, 255),
                             width=2 * s)
        card = card.rotate(ang, resample=Image.BICUBIC, center=(30 * s, 30 * s))
        im.alpha_composite(card, ((4 + dx) * s, 5 * s))
    f = art.font(art.SANS_BOLD, 44 * s)
    d.text((92 * s, 35 * s), "Movra", font=f, fill=(245, 245, 250), anchor="lm")
    f2 = art.font(art.SANS_BOLD, 11 * s)
    d.text((96 * s, 60 * s), "GAME LIBRARY", font=f2, fill=(150, 170, 220), anchor="lm")
    return art.opaque(art.shrink(im, w, h))


def chain_caption(d, text, center, fnt, fills, outline, stroke):
    """The title caption: each character its own colour, thick outline."""
    widths = [d.textlength(ch, font=fnt) for ch in text]
    x = center[0] - sum(widths) / 2
    for ch, wdt, fill in zip(text, widths, fills):
        d.text((x + wdt / 2, center[1]), ch, font=fnt, fill=fill, stroke_width=stroke, stroke_fill=outline,
               anchor="mm")
        x += wdt


def title():
    w, h = 640, 480
    im = art.vertical_gradient(w, h, (120, 196, 255), (255, 236, 200))
    d = ImageDraw.Draw(im)
    rng = random.Random(11)
    # Soft sunburst behind the caption.
    rays = art.canvas(w, h)
    rd = ImageDraw.Draw(rays)
    cx, cy = 320, 110
    for k in range(24):
        a0 = k * 2 * math.pi / 24
        a1 = a0 + math.pi / 24
        rd.polygon([(cx, cy), (cx + 900 * math.cos(a0), cy + 900 * math.sin(a0)),
                    (cx + 900 * math.cos(a1), cy + 900 * math.sin(a1))], fill=(255, 255, 255, 38))
    im.alpha_composite(rays)
    # Table area at the bottom (the option panel covers 320 to 460).
    im.alpha_composite(felt(w, 160, (38, 110, 70), (20, 64, 40), 5), (0, 320))
    d.line((0, 320, w, 320), fill=(120, 80, 40), width=4)
    # Caption.
    cap = art.canvas(w, 180)
    cd = ImageDraw.Draw(cap)
    f = art.font(art.JP_BOLD, 92)
    fills = [(255, 92, 80), (255, 170, 40), (250, 220, 40), (80, 200, 90), (70, 150, 255), (255, 110, 190)]
    shadow = art.canvas(w, 180)
    chain_caption(ImageDraw.Draw(shadow), "ヌマロキペ！", (326, 96), f, [(0, 0, 0, 110)] * 6, (0, 0, 0, 110), 10)
    cap.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(3)))
    chain_caption(cd, "ヌマロキペ！", (320, 90), f, fills, (40, 30, 60), 8)
    im.alpha_composite(cap, (0, 0))
    sub = art.font(art.JP_BOLD, 20)
    d.text((320, 172), "ふたりで あそぶ しりとりカードバトル", font=sub, fill=(60, 40, 90), anchor="mm",
           stroke_width=3, stroke_fill=(255, 255, 255))
    # A word chain of cards: イカ → かめ → めがね → ねこ → こぶた.
    chain = [(1, "イカ"), (17, "かめ"), (85, "めがね"), (3, "ねこ"), (27, "こぶた")]
    size = 80
    xs = [60 + i * 130 for i in range(5)]
    lab = art.font(art.JP_BOLD, 17)
    for i, ((card, name), x) in enumerate(zip(chain, xs)):
        face = cards.card_face(card, size).convert("RGBA")
        key = np.all(np.asarray(face)[..., :3] == art.MAGENTA, axis=2)
        arr = np.asarray(face).copy()
        arr[key, 3] = 0
        face = Image.fromarray(arr, "RGBA")
        face = face.rotate((-6, 4, -3, 6, -5)[i], resample=Image.BICUBIC, expand=True)
        y = 200 + (0, 10, -4, 8, 0)[i]
        im.alpha_composite(face, (x - face.size[0] // 2 + 2, y))
        d.text((x, y + face.size[1] + 12), name, font=lab, fill=(255, 255, 255), anchor="mm", stroke_width=3,
               stroke_fill=(50, 40, 70))
        if i < 4:
            ax = x + 50
            ay = y + 42
            d.polygon([(ax, ay - 7), (ax + 18, ay - 7), (ax + 18, ay - 14), (ax + 30, ay), (ax + 18, ay + 14),
                       (ax + 18, ay + 7), (ax, ay + 7)], fill=(255, 250, 240), outline=(60, 40, 80))
    hint = art.font(art.JP_BOLD, 16)
    d.text((320, 470), "Ｚキー / ボタン１ でスタート", font=hint, fill=(255, 255, 230), anchor="mm",
           stroke_width=2, stroke_fill=(20, 40, 20))
    return art.opaque(im)


# ---------------------------------------------------------------- play screen

def wall():
    w, h = 640, 480
    im = felt(w, h, (30, 96, 62), (16, 58, 38), 21)
    d = ImageDraw.Draw(im)
    # Wooden edge along the top where the clock sits.
    d.rectangle((0, 0, w, 26), fill=(96, 60, 34))
    for x in range(0, w, 3):
        d.line((x, 0, x, 26), fill=(104 + (x * 37) % 14, 66 + (x * 13) % 8, 38))
    d.line((0, 26, w, 26), fill=(60, 36, 20), width=2)
    # Clock window (minutes at 276 to hundredths ending at 364, y 10 to 30).
    d.rounded_rectangle((266, 4, 374, 35), radius=6, fill=(12, 16, 24), outline=(220, 190, 120), width=2)
    small = art.font(art.SANS_BOLD, 9)
    d.text((8, 13), "ヌマロキペ！", font=art.font(art.JP_BOLD, 14), fill=(255, 235, 200), anchor="lm")
    # Frames-per-second window.
    d.rounded_rectangle((600, 0, 639, 21), radius=3, fill=(12, 16, 24))
    d.text((590, 11), "FPS", font=small, fill=(230, 210, 170), anchor="rm")
    # The table mat with a slot for every cell (152 + 67 c, 30 + 67 r, 64 x 64).
    d.rounded_rectangle((144, 34 - 10, 492, 362 + 6), radius=10, fill=(24, 78, 50), outline=(170, 140, 80),
                        width=2)
    for r in range(5):
        for c in range(5):
            x, y = 152 + 67 * c, 30 + 67 * r
            d.rounded_rectangle((x, y, x + 63, y + 63), radius=9, fill=(20, 66, 42), outline=(60, 120, 84))
    # Panel areas (the shade and panels are drawn over them).
    for x, y in ((0, 30), (490, 160)):
        d.rounded_rectangle((x + 2, y + 2, x + 147, y + 197), radius=10, outline=(50, 110, 76), width=2)
    # Band area and the current card's place in it.
    d.rectangle((0, 370, w, 463), fill=(14, 40, 28))
    d.line((0, 370, w, 370), fill=(170, 140, 80), width=2)
    d.line((0, 463, w, 463), fill=(170, 140, 80), width=2)
    d.rounded_rectangle((49, 381, 49 + 71, 381 + 71), radius=10, outline=(200, 170, 90), width=2)
    return art.opaque(im)


def black():
    im = art.canvas(640, 90, (10, 10, 18, 255))
    d = ImageDraw.Draw(im)
    d.line((0, 0, 640, 0), fill=(70, 70, 96), width=2)
    d.line((0, 88, 640, 88), fill=(70, 70, 96), width=2)
    return art.opaque(im)


def cursor(color, label):
    s = 4
    size = 64 * s
    im = art.canvas(size, size)
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((0, 0, size - 1, size - 1), radius=10 * s, outline=INK, width=7 * s)
    d.rounded_rectangle((1 * s, 1 * s, size - 1 - 1 * s, size - 1 - 1 * s), radius=9 * s, outline=color,
                        width=5 * s)
    d.rounded_rectangle((1 * s, 1 * s, 24 * s, 15 * s), radius=4 * s, fill=color, outline=INK, width=1 * s)
    f = art.font(art.SANS_BOLD, 11 * s)
    d.text((12.5 * s, 8 * s), label, font=f, fill=(255, 255, 255), anchor="mm")
    return art.keyed(art.shrink(im, 64, 64), INK)


def cursol():
    return grid([cursor(P1, "1P"), cursor(P2, "2P")], 2, 1, 64, 64)


def popup(text, fills, outline):
    w, h, s = 640, 120, 2
    im = art.canvas(w * s, h * s)
    d = ImageDraw.Draw(im)
    f = fit_font(art.JP_BOLD, text, (w - 40) * s, (h - 30) * s, 84 * s)
    layer = art.canvas(w * s, h * s)
    ld = ImageDraw.Draw(layer)
    ld.text((w * s // 2, h * s // 2), text, font=f, fill=fills[0], anchor="mm", stroke_width=7 * s,
            stroke_fill=outline)
    # Two-tone fill: the lower half of the letters takes the second colour.
    mask = art.canvas(w * s, h * s)
    ImageDraw.Draw(mask).text((w * s // 2, h * s // 2), text, font=f, fill=(255, 255, 255, 255), anchor="mm")
    lower = Image.new("RGBA", (w * s, h * s), fills[1] + (255,))
    cut = Image.new("L", (w * s, h * s), 0)
    ImageDraw.Draw(cut).rectangle((0, h * s // 2 + 4 * s, w * s, h * s), fill=255)
    m = Image.fromarray(np.minimum(np.asarray(mask.split()[3]), np.asarray(cut)), "L")
    layer.paste(lower, (0, 0), m)
    # Highlight stripe on the upper letters.
    hi = Image.new("L", (w * s, h * s), 0)
    ImageDraw.Draw(hi).rectangle((0, h * s // 2 - 22 * s, w * s, h * s // 2 - 14 * s), fill=255)
    m2 = Image.fromarray((np.minimum(np.asarray(mask.split()[3]), np.asarray(hi)) * 0.45).astype(np.uint8), "L")
    layer.paste(Image.new("RGBA", (w * s, h * s), (255, 255, 255, 255)), (0, 0), m2)
    im.alpha_composite(layer)
    return art.keyed(art.shrink(im, w, h), outline)


def message():
    texts = [
        ("ゲームスタート！", ((255, 236, 90), (255, 150, 40))),
        ("ネクストラウンド！", ((150, 240, 255), (60, 170, 255))),
        ("ラウンド終了！", ((255, 255, 255), (190, 200, 220))),
        ("勝負あり！", ((255, 200, 80), (240, 90, 40))),
        ("１Ｐの勝利！", ((255, 160, 150), P1)),
        ("２Ｐの勝利！", ((160, 200, 255), P2)),
    ]
    return grid([popup(t, f, INK) for t, f in texts], 1, 6, 640, 120)


def panel(color, label):
    w, h, s = 150, 200, 4
    im = art.canvas(w * s, h * s)
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((0, 0, w * s - 1, h * s - 1), radius=10 * s, outline=INK, width=5 * s)
    d.rounded_rectangle((1 * s, 1 * s, w * s - 1 - s, h * s - 1 - s), radius=9 * s, outline=color, width=3 * s)
    d.rounded_rectangle((1 * s, 1 * s, w * s - 1 - s, 15 * s), radius=6 * s, fill=color)
    f = art.font(art.SANS_BOLD, 11 * s)
    d.text((w * s // 2, 8 * s), "PLAYER " + label, font=f, fill=(255, 255, 255), anchor="mm")
    lf = art.font(art.JP_BOLD, 11 * s)
    # Number fields (relative to the panel): 5 cells of 10 at x 33; chain 3 cells at 33, best 3 at 85.
    fields = [("得点", 33, 34, 5), ("合計", 33, 74, 5), ("連鎖", 33, 114, 3), ("最大", 85, 114, 3), ("勝ち", 33, 154, 5)]
    for text, x, y, n in fields:
        d.rounded_rectangle(((x - 3) * s, (y - 2) * s, (x + 10 * n + 2) * s, (y + 21) * s), radius=3 * s,
                            fill=(8, 10, 20, 235), outline=(120, 120, 150), width=s)
        d.text(((x - 2) * s, (y - 3) * s), text, font=lf, fill=(255, 240, 200), anchor="ld", stroke_width=s,
               stroke_fill=INK)
    return art.keyed(art.shrink(im, w, h), INK)


def shade():
    w, h, s = 150, 200, 4
    im = art.canvas(w * s, h * s)
    ImageDraw.Draw(im).rounded_rectangle((0, 0, w * s - 1, h * s - 1), radius=10 * s, fill=(8, 12, 30))
    return art.keyed(art.shrink(im, w, h), (8, 12, 30))


def status():
    return grid([shade(), panel(P1, "1"), panel(P2, "2")], 3, 1, 150, 200)


def ok():
    w, h, s = 80, 40, 4
    im = art.canvas(w * s, h * s)
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((0, 0, w * s - 1, h * s - 1), radius=12 * s, fill=(40, 170, 70), outline=INK, width=3 * s)
    d.rounded_rectangle((4 * s, 4 * s, w * s - 1 - 4 * s, 18 * s), radius=8 * s, fill=(90, 210, 110))
    d.line([(12 * s, 20 * s), (19 * s, 28 * s), (31 * s, 11 * s)], fill=(255, 255, 255), width=5 * s,
           joint="curve")
    f = art.font(art.SANS_BOLD, 22 * s)
    d.text((55 * s, 21 * s), "OK", font=f, fill=(255, 255, 255), anchor="mm", stroke_width=2 * s, stroke_fill=INK)
    return art.keyed(art.shrink(im, w, h), INK)


def light():
    frames = []
    s = 4
    size = 64 * s
    for i in range(9):
        t = (i + 1) / 10.0
        strength = math.sin(math.pi * t)  # rises and falls over the nine frames
        im = Image.new("RGB", (size, size), (0, 0, 0))
        # A diagonal band sweeping from the top left to the bottom right.
        band = np.zeros((size, size), np.float32)
        yy, xx = np.mgrid[0:size, 0:size].astype(np.float32)
        pos = (xx + yy) / (2 * size)
        band += np.exp(-((pos - (t * 1.3 - 0.15)) ** 2) / (2 * 0.06 ** 2))
        # A glow along the card's edge.
        edge = np.minimum(np.minimum(xx, size - 1 - xx), np.minimum(yy, size - 1 - yy)) / size
        band += 0.8 * np.exp(-edge / 0.05)
        v = np.clip(band * strength, 0, 1.2)
        rgb = np.stack([v * 255, v * 235, v * 150], axis=-1)
        im = Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB").resize((64, 64), Image.LANCZOS)
        frames.append(im)
    out = Image.new("RGB", (9 * 64, 64), (0, 0, 0))
    for i, f in enumerate(frames):
        out.paste(f, (i * 64, 0))
    return out


# ---------------------------------------------------------------- bitmap fonts

def glyph(ch, w, h, fnt, fill, outline, glint=None, offset=(0, 0)):
    s = 4
    im = art.canvas(w * s, h * s)
    d = ImageDraw.Draw(im)
    d.text((w * s / 2 + offset[0] * s, h * s / 2 + offset[1] * s), ch, font=fnt, fill=fill + (255,),
           anchor="mm", stroke_width=s, stroke_fill=outline)
    if glint is not None:
        # A bright diagonal streak over the letter's inside.
        inner = art.canvas(w * s, h * s)
        ImageDraw.Draw(inner).text((w * s / 2 + offset[0] * s, h * s / 2 + offset[1] * s), ch, font=fnt,
                                   fill=(255, 255, 255, 255), anchor="mm")
        yy, xx = np.mgrid[0:h * s, 0:w * s].astype(np.float32)
        pos = (yy + xx * 0.6) / (h * s + w * s * 0.6)
        streak = np.exp(-((pos - glint) ** 2) / (2 * 0.07 ** 2))
        a = np.asarray(inner.split()[3]).astype(np.float32) / 255.0 * streak
        arr = np.asarray(im).astype(np.float32)
        arr[..., :3] = arr[..., :3] * (1 - a[..., None]) + 255.0 * a[..., None]
        im = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGBA")
    return art.keyed(art.shrink(im, w, h), outline)


def font_digits():
    f = art.font(art.MONO_BOLD, 15 * 4)
    chars = list("0123456789") + [":", "."]
    rows = []
    for row, g in enumerate((None, 0.2, 0.5, 0.8)):
        for ch in chars:
            rows.append(glyph(ch, 10, 20, f, (255, 236, 150), INK, g, (0, 0.5)))
    return grid(rows, 12, 4, 10, 20)


def replacement_glyph(w, h):
    s = 4
    im = art.canvas(w * s, h * s)
    d = ImageDraw.Draw(im)
    d.rectangle((3 * s, 2 * s, (w - 4) * s, (h - 3) * s), fill=(255, 255, 255), outline=INK, width=s)
    f = art.font(art.SANS_BOLD, 13 * s)
    d.text((w * s / 2, h * s / 2), "?", font=f, fill=INK, anchor="mm")
    return art.keyed(art.shrink(im, w, h), INK)


def font_ascii():
    f = art.font(art.MONO_BOLD, 21 * 4)
    cells = []
    for c in range(32, 128):
        if c == 32:
            cells.append(Image.new("RGB", (21, 21), art.MAGENTA))
        elif c == 127:
            cells.append(replacement_glyph(21, 21))
        else:
            cells.append(glyph(chr(c), 21, 21, f, (255, 255, 255), INK, None, (0, 0)))
    return grid(cells, 16, 6, 21, 21)
