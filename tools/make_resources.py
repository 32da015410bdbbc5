#!/usr/bin/python3
"""Rebuilds the game's pictures, sound effects and tune under Resource/.

Everything is made here from Debian packages (Python with PIL and numpy, the
Noto Color Emoji, Noto CJK and DejaVu fonts, sox), the same way every time, and
the outputs are committed so the game needs no generator at run time. Also
writes Resource/contact_sheet.png, every picture on one page for review.
"""
import argparse
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import resource_art as art  # noqa: E402
import resource_cards as cards  # noqa: E402
import resource_images as images  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IMAGE_DIR = os.path.join(ROOT, "Resource", "image")
SOUND_DIR = os.path.join(ROOT, "Resource", "sound")

# name, columns, rows, cell width, cell height, maker
PICTURES = [
    ("logo", 1, 1, 300, 70, images.logo),
    ("title", 1, 1, 640, 480, images.title),
    ("card", 10, 10, 64, 64, cards.card_sheet),
    ("wall", 1, 1, 640, 480, images.wall),
    ("cursol", 2, 1, 64, 64, images.cursol),
    ("cardback", 1, 1, 64, 64, cards.card_back),
    ("black", 1, 1, 640, 90, images.black),
    ("message", 1, 6, 640, 120, images.message),
    ("status", 3, 1, 150, 200, images.status),
    ("font", 12, 4, 10, 20, images.font_digits),
    ("font_ascii2", 16, 6, 21, 21, images.font_ascii),
    ("ok", 1, 1, 80, 40, images.ok),
    ("light", 9, 1, 64, 64, images.light),
]


def make_pictures():
    os.makedirs(IMAGE_DIR, exist_ok=True)
    made = []
    for name, cols, rows, cw, ch, maker in PICTURES:
        img = maker()
        if img.size != (cols * cw, rows * ch):
            raise SystemExit("%s is %dx%d, expected %dx%d" % (name, img.size[0], img.size[1], cols * cw, rows * ch))
        art.save_bmp(img, os.path.join(IMAGE_DIR, name + ".bmp"))
        made.append((name, img))
    return made


def contact_sheet(made, path):
    pad = 12
    label = art.font(art.SANS_BOLD, 14)
    width = 1320
    x, y, row_h = pad, pad, 0
    placed = []
    for name, img in made:
        h = img.size[1]
        # A narrow picture takes the width of its label, so labels never overlap.
        w = max(img.size[0], int(label.getlength("%s (%dx%d)" % (name, img.size[0], img.size[1]))))
        if x + w > width - pad:
            x, y, row_h = pad, y + row_h + 24 + pad, 0
        placed.append((name, img, x, y))
        x += w + pad
        row_h = max(row_h, h)
    height = y + row_h + 24 + pad
    sheet = Image.new("RGB", (width, height), (96, 96, 104))
    d = ImageDraw.Draw(sheet)
    for name, img, x, y in placed:
        d.text((x, y), "%s (%dx%d)" % (name, img.size[0], img.size[1]), font=label, fill=(255, 255, 255))
        sheet.paste(img, (x, y + 20))
    sheet.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--only", choices=["pictures", "sounds"], help="make one kind only")
    args = ap.parse_args()
    if args.only in (None, "pictures"):
        made = make_pictures()
        contact_sheet(made, os.path.join(ROOT, "Resource", "contact_sheet.png"))
    if args.only in (None, "sounds"):
        import resource_sounds as sounds
        import resource_tune as tune
        os.makedirs(SOUND_DIR, exist_ok=True)
        sounds.make_all(SOUND_DIR)
        tune.make(os.path.join(SOUND_DIR, "PSML067.mid"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
