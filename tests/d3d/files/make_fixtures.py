#!/usr/bin/python3
# Makes the two pictures of the graph-file drawing test with PIL: a PNG with
# an alpha channel and a 24-bit BMP whose magenta pixels are the transparent
# colour. Run from this folder; the outputs are committed.
import random

from PIL import Image

W, H = 24, 16
rng = random.Random(20261213)


def colour():
    # No colour other than magenta itself narrows to magenta's 5:6:5 value.
    while True:
        c = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
        if not (c[0] >= 248 and c[1] < 4 and c[2] >= 248):
            return c


alpha = Image.new("RGBA", (W, H))
for y in range(H):
    for x in range(W):
        a = (0, 255, rng.randrange(256))[(x + 2 * y) % 3]
        alpha.putpixel((x, y), colour() + (a,))
alpha.save("sprite_alpha.png")

keyed = Image.new("RGB", (W, H))
for y in range(H):
    for x in range(W):
        keyed.putpixel((x, y), (255, 0, 255) if (x * 7 + y * 3) % 5 == 0 else colour())
keyed.save("sprite_key.bmp")
