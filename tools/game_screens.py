#!/usr/bin/python3
"""Compares screenshots of the game's logo, title and option screens with
their composition from the pictures at the screens' positions: the logo
centred on black, the title whole, the option panel (the black band drawn
half transparent, the texts in the ASCII font, unselected rows at half
opacity). Blended areas may differ by 5 per channel. A stretched graph is
sampled as the path that drew it samples: the 3D device at pixel centres, the
software path (--software) by 16.16 steps.
Usage: game_screens.py [--software] RESOURCE_DIR SHOT_DIR"""
import sys

from PIL import Image

MAGENTA = (255, 0, 255)


def load(res, name):
    return Image.open(f"{res}/image/{name}.bmp").convert("RGB")


def blend(dst, src, x0, y0, alpha, keyed):
    d = dst.load()
    s = src.load()
    for y in range(src.height):
        for x in range(src.width):
            X, Y = x0 + x, y0 + y
            if not (0 <= X < dst.width and 0 <= Y < dst.height):
                continue
            p = s[x, y]
            if keyed and p == MAGENTA:
                continue
            if alpha >= 255:
                d[X, Y] = p
            else:
                q = d[X, Y]
                d[X, Y] = tuple((p[i] * alpha + q[i] * (255 - alpha)) // 255 for i in range(3))


SOFTWARE = False


def stretch(src, w, h):
    """Target pixel k takes the source pixel under its centre, (k + 1/2) x
    source size / target size, as the 3D device samples a stretched graph;
    on the software path the pixel k x 65536 // step, where step is
    target size x 65536 // source size (the target pixels a source pixel
    covers, in 16.16)."""
    out = Image.new("RGB", (w, h))
    s, o = src.load(), out.load()
    if SOFTWARE:
        step_x, step_y = w * 65536 // src.width, h * 65536 // src.height
        col = lambda x: min(x * 65536 // step_x, src.width - 1)
        row = lambda y: min(y * 65536 // step_y, src.height - 1)
    else:
        col = lambda x: (2 * x + 1) * src.width // (2 * w)
        row = lambda y: (2 * y + 1) * src.height // (2 * h)
    for y in range(h):
        sy = row(y)
        for x in range(w):
            o[x, y] = s[col(x), sy]
    return out


def text(dst, font, s, x, y, dx, alpha):
    for ch in s:
        if ch != " ":
            c = ord(ch) - 32
            cell = font.crop(((c % 16) * 21, (c // 16) * 21, (c % 16) * 21 + 21, (c // 16) * 21 + 21))
            blend(dst, cell, x, y, alpha, True)
        x += dx


def option(res, row):
    img = load(res, "title").copy()
    band = stretch(load(res, "black"), 640, 140)
    blend(img, band, 0, 320, 127, True)
    font = load(res, "font_ascii2")
    text(img, font, "OPTION", 50, 330, 20, 255)
    rows = [[("   WIN:2", 80, 370, 20)],
            [("  TIME:", 80, 400, 20), ("2'00", 220, 400, 20)],
            [("DEVICE:", 80, 430, 20), ("1P(KEY)  2P(PAD1)", 220, 430, 20)]]
    for r, parts in enumerate(rows):
        for s, x, y, dx in parts:
            text(img, font, s, x, y, dx, 255 if r == row else 127)
    return img


def expected(res):
    logo = Image.new("RGB", (640, 480))
    logo.paste(load(res, "logo"), (170, 205))
    return {"logo": logo, "title": load(res, "title"), "option0": option(res, 0), "option1": option(res, 1)}


def main():
    global SOFTWARE
    args = sys.argv[1:]
    if args and args[0] == "--software":
        SOFTWARE = True
        args = args[1:]
    res, shots = args[0], args[1]
    bad = 0
    for name, want in expected(res).items():
        try:
            got = Image.open(f"{shots}/{name}.png").convert("RGB")
        except OSError:
            print(f"game screens: {name}.png missing")
            bad += 1
            continue
        if got.size != want.size:
            print(f"game screens: {name} is {got.size}, not {want.size}")
            bad += 1
            continue
        g, w = got.load(), want.load()
        worst, count = 0, 0
        for y in range(480):
            for x in range(640):
                d = max(abs(a - b) for a, b in zip(g[x, y], w[x, y]))
                worst = max(worst, d)
                count += d > 5
        if count:
            print(f"game screens: {name}: {count} pixels differ by more than 5 (worst {worst})")
            bad += 1
        else:
            print(f"game screens: {name} as composed (worst difference {worst})")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
