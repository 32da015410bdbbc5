#!/usr/bin/python3
# Writes the two pictures the drawing tests and the demo load, as a game's
# artist would hand them over: "sprite.png", a picture with an alpha channel
# (a soft-edged round shape, a band of every alpha value, stray pixels of the
# transparent colour), and "card.bmp", a 24-bit picture keyed by magenta
# (a framed card on a magenta ground, with near-magenta pixels that become
# the key when a screen keeps fewer bits). Usage: make_pictures.py DIR
import random
import sys

from PIL import Image

MAGENTA = (255, 0, 255)


def sprite(w=45, h=33):
    rnd = random.Random(5)
    im = Image.new("RGBA", (w, h))
    cx, cy = (w - 1) / 2, (h - 1) / 2
    for y in range(h):
        for x in range(w):
            d = (((x - cx) / cx) ** 2 + ((y - cy) / cy) ** 2) ** 0.5
            if d < 0.6:
                a = 255
            elif d < 1.0:
                a = int(255 * (1.0 - d) / 0.4)
            else:
                a = 0
            if y == h - 3:
                a = (x * 255) // (w - 1)  # 0 .. 255 along one row
            r, g, b = rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)
            if rnd.randrange(9) == 0:
                r, g, b = MAGENTA
            if rnd.randrange(13) == 0:
                r, g, b = rnd.choice([(255, 255, 255), (0, 0, 0), (255, 0, 0), (7, 255, 3)])
            im.putpixel((x, y), (r, g, b, a))
    return im


def card(w=38, h=27):
    rnd = random.Random(7)
    im = Image.new("RGB", (w, h), MAGENTA)
    for y in range(h):
        for x in range(w):
            inside = 2 <= x < w - 2 and 2 <= y < h - 2
            corner = (x < 4 or x >= w - 4) and (y < 4 or y >= h - 4)
            if not inside or corner:
                continue
            edge = x in (2, w - 3) or y in (2, h - 3)
            if edge:
                c = (20, 30, 60)
            else:
                c = (rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
                roll = rnd.randrange(11)
                if roll == 0:
                    c = MAGENTA
                elif roll == 1:
                    c = (250, 3, 252)  # the key once channels are cut to 5 bits
                elif roll == 2:
                    c = (255, 255, 255)
            im.putpixel((x, y), c)
    return im


if __name__ == "__main__":
    out = sys.argv[1]
    sprite().save(out + "/sprite.png")
    card().save(out + "/card.bmp")
