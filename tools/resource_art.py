"""Drawing helpers shared by the game's picture generators.

Pictures are drawn large with anti-aliasing, shrunk, and then given hard edges:
the game treats magenta (255, 0, 255) as transparent, so a pixel is either fully
magenta or an opaque colour blended onto a neutral colour, never toward magenta.
"""
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

MAGENTA = (255, 0, 255)
JP_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
JP_BLACK = JP_BOLD
MONO_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
EMOJI_SIZE = 109  # the one size the colour emoji font carries


# The Debian package each face comes with, named when one is missing.
FONT_PACKAGES = {
    JP_BOLD: "fonts-noto-cjk",
    MONO_BOLD: "fonts-dejavu-core",
    SANS_BOLD: "fonts-dejavu-core",
    EMOJI: "fonts-noto-color-emoji",
}


def font(path, size, index=0):
    if not os.path.isfile(path) or os.path.getsize(path) == 0:
        raise SystemExit("%s is missing or empty: it comes with the Debian package %s"
                         % (path, FONT_PACKAGES.get(path, "that provides it")))
    return ImageFont.truetype(path, size, index=index)


def canvas(w, h, color=(0, 0, 0, 0)):
    return Image.new("RGBA", (w, h), color)


def shrink(img, w, h):
    """Resizes with premultiplied alpha so transparent pixels bleed no colour."""
    return img.convert("RGBa").resize((w, h), Image.LANCZOS).convert("RGBA")


def keyed(img, neutral, threshold=128):
    """RGBA -> RGB with magenta for transparent pixels and hard edges.

    Partly covered pixels keep their coverage as a blend onto `neutral`
    (usually the outline colour), so no pixel drifts toward magenta.
    """
    a = np.asarray(img.convert("RGBA")).astype(np.float32)
    alpha = a[..., 3:4] / 255.0
    rgb = a[..., :3] * alpha + np.array(neutral, np.float32) * (1.0 - alpha)
    out = np.clip(rgb + 0.5, 0, 255).astype(np.uint8)
    out = avoid_key(out)
    out[a[..., 3] < threshold] = MAGENTA
    return Image.fromarray(out, "RGB")


def avoid_key(rgb):
    """Nudges colours that a 16-bit screen would round onto the key colour."""
    rgb = rgb.copy()
    near = (rgb[..., 0] >= 240) & (rgb[..., 1] < 16) & (rgb[..., 2] >= 240)
    rgb[near, 1] = 32
    return rgb


def opaque(img):
    """RGBA -> RGB for pictures drawn without a key: composite onto black and keep off magenta."""
    a = np.asarray(img.convert("RGBA")).astype(np.float32)
    alpha = a[..., 3:4] / 255.0
    rgb = np.clip(a[..., :3] * alpha + 0.5, 0, 255).astype(np.uint8)
    return Image.fromarray(avoid_key(rgb), "RGB")


def save_bmp(img, path):
    img = img.convert("RGB")
    img.save(path, format="BMP")  # 24 bits per pixel, uncompressed


def emoji(char, size):
    """A colour emoji scaled to fit a size x size square (RGBA)."""
    f = font(EMOJI, EMOJI_SIZE)
    im = canvas(160, 160)
    d = ImageDraw.Draw(im)
    d.text((80, 80), char, font=f, embedded_color=True, anchor="mm")
    box = im.getbbox()
    if box is None:
        raise ValueError("emoji %r has no glyph" % char)
    im = im.crop(box)
    scale = size / max(im.size)
    w, h = max(1, round(im.size[0] * scale)), max(1, round(im.size[1] * scale))
    im = shrink(im, w, h)
    out = canvas(size, size)
    out.alpha_composite(im, ((size - w) // 2, (size - h) // 2))
    return out


def outlined_text(draw, xy, text, fnt, fill, outline, width, anchor="la"):
    draw.text(xy, text, font=fnt, fill=fill, stroke_width=width, stroke_fill=outline, anchor=anchor)


def vertical_gradient(w, h, top, bottom):
    t = np.linspace(0.0, 1.0, h, dtype=np.float32)[:, None, None]
    top = np.array(top, np.float32)
    bottom = np.array(bottom, np.float32)
    g = top * (1 - t) + bottom * t
    g = np.repeat(g, w, axis=1)
    alpha = np.full((h, w, 1), 255, np.float32)
    if g.shape[2] == 3:
        g = np.concatenate([g, alpha], axis=2)
    return Image.fromarray(np.clip(g + 0.5, 0, 255).astype(np.uint8), "RGBA")
