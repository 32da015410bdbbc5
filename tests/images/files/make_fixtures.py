#!/usr/bin/python3
# Makes the small image fixtures of the image tests with ImageMagick and
# PIL (and, for formats neither writes, with the byte layouts written out
# here). Run from this folder; the outputs are committed.
import struct, subprocess
from PIL import Image

W, H = 13, 7  # odd sizes: rows need padding in every format


def source(colors=None):
    im = Image.new("RGB", (W, H))
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), ((x * 37 + y * 11) & 255, (y * 40 + 7) & 255, (x * 19 ^ y * 29) & 255))
    if colors:
        im = im.quantize(colors, dither=Image.Dither.NONE).convert("RGB")
    return im


def source_rgba():
    im = source().convert("RGBA")
    for y in range(H):
        for x in range(W):
            r, g, b, _ = im.getpixel((x, y))
            im.putpixel((x, y), (r, g, b, (x * 20 + y * 3) & 255))
    return im


def magick(src, dst, *opts):
    subprocess.run(["convert", src, *opts, dst], check=True)


source().save("src_rgb.png")
source(16).save("src_16.png")
source(2).save("src_2.png")
source(200).save("src_200.png")
source_rgba().save("src_rgba.png")

# BMP at every depth: PIL's 1-bit, 8-bit and 24-bit files, ImageMagick's
# 4-bit, RLE8, 16-bit and 32-bit bit-field files, and larger headers.
source(2).convert("1").save("bmp_1bit.bmp")
source(200).convert("P", palette=Image.Palette.ADAPTIVE, colors=200).save("bmp_8bit.bmp")
source().save("bmp_24bit.bmp")
magick("src_16.png", "BMP3:bmp_4bit.bmp", "-type", "Palette", "-colors", "16")
magick("src_200.png", "BMP3:bmp_rle8.bmp", "-type", "Palette", "-compress", "RLE")
magick("src_rgb.png", "bmp_565.bmp", "-define", "bmp:subtype=RGB565")
magick("src_rgb.png", "bmp_555.bmp", "-define", "bmp:subtype=RGB555")
magick("src_rgba.png", "bmp_32bit_v5.bmp", "-define", "bmp:subtype=ARGB8888")
magick("src_200.png", "BMP:bmp_8bit_v5.bmp", "-type", "Palette")
magick("src_200.png", "BMP:bmp_8bit_v5_plain.bmp", "-type", "Palette", "-compress", "None")


def topdown(src, dst):
    d = bytearray(open(src, "rb").read())
    off, = struct.unpack_from("<I", d, 10)
    w, h = struct.unpack_from("<ii", d, 18)
    bpp, = struct.unpack_from("<H", d, 28)
    row = (bpp * w + 31) // 32 * 4
    rows = [d[off + i * row: off + (i + 1) * row] for i in range(h)]
    d[off:off + row * h] = b"".join(reversed(rows))
    struct.pack_into("<i", d, 22, -h)
    open(dst, "wb").write(d)


topdown("bmp_24bit.bmp", "bmp_24bit_topdown.bmp")
topdown("bmp_8bit.bmp", "bmp_8bit_topdown.bmp")


def rle4(dst):
    # 4-bit run-length file: encoded runs, an absolute run and end escapes.
    im = source(16).quantize(16, dither=Image.Dither.NONE)
    pal = im.getpalette()[:48]
    data = bytearray()
    for y in reversed(range(H)):
        idx = [im.getpixel((x, y)) for x in range(W)]
        x = 0
        # three pixels as an absolute run, then pairs as encoded runs
        data += bytes([0, 3, idx[0] << 4 | idx[1], idx[2] << 4, ])
        x = 3
        while x < W:
            a = idx[x]
            b = idx[x + 1] if x + 1 < W else a
            n = 2 if x + 1 < W else 1
            data += bytes([n, a << 4 | b])
            x += n
        data += b"\x00\x00"
    data += b"\x00\x01"
    table = b"".join(bytes([pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0]) for i in range(16))
    head = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 2, len(data), 2835, 2835, 16, 0)
    off = 14 + 40 + len(table)
    open(dst, "wb").write(b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + head + table + data)


rle4("bmp_rle4.bmp")

# TGA: PIL's colour-mapped, grey, true-colour and run-length files in both
# vertical orientations; a 16-bit and a right-to-left file written here.
for orient, name in ((-1, "bottom"), (1, "top")):
    source(16).quantize(16, dither=Image.Dither.NONE).save("tga_t1_%s.tga" % name, orientation=orient)
    source().save("tga_t2_%s.tga" % name, orientation=orient)
    source_rgba().save("tga_t2_32_%s.tga" % name, orientation=orient)
    source().convert("L").save("tga_t3_%s.tga" % name, orientation=orient)
    source(16).quantize(16, dither=Image.Dither.NONE).save("tga_t9_%s.tga" % name, orientation=orient,
                                                       compression="tga_rle")
    source().save("tga_t10_%s.tga" % name, orientation=orient, compression="tga_rle")
    source().convert("L").save("tga_t11_%s.tga" % name, orientation=orient, compression="tga_rle")


def tga16(dst):
    im = source()
    px = bytearray()
    for y in range(H):
        for x in range(W):
            r, g, b = im.getpixel((x, y))
            v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) | 0x8000
            px += struct.pack("<H", v)
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, 16, 0x20 | 1)
    open(dst, "wb").write(head + px)


def tga_right_to_left(dst):
    im = source()
    px = bytearray()
    for y in range(H):
        for x in reversed(range(W)):
            r, g, b = im.getpixel((x, y))
            px += bytes([b, g, r])
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, W, H, 24, 0x30)
    open(dst, "wb").write(head + px)


tga16("tga_16bit_top.tga")
tga_right_to_left("tga_right_to_left.tga")

# DDS: ImageMagick's uncompressed files (masks), and FourCC forms of them.
magick("src_rgba.png", "dds_argb.dds", "-define", "dds:compression=none", "-define", "dds:mipmaps=0")
magick("src_rgb.png", "dds_xrgb.dds", "-alpha", "off", "-define", "dds:compression=none",
       "-define", "dds:mipmaps=0")


def dds_fourcc(src, dst, code):
    d = bytearray(open(src, "rb").read())
    struct.pack_into("<II", d, 80, 4, code)
    struct.pack_into("<IIIII", d, 88, 0, 0, 0, 0, 0)
    open(dst, "wb").write(d)


dds_fourcc("dds_argb.dds", "dds_fourcc21.dds", 21)

# BGRA: 8-bit and 16-bit channels (the low byte of a 16-bit channel is noise).
rgba = source_rgba()
for bits in (8, 16):
    body = bytearray()
    for y in range(H):
        for x in range(W):
            for c in (2, 1, 0, 3):
                v = rgba.getpixel((x, y))[c]
                body += bytes([v]) if bits == 8 else bytes([(v * 7 + 3) & 255, v])
    code = 0x08080808 if bits == 8 else 0x10101010
    open("bgra_%d.bgra" % bits, "wb").write(b"BGRA" + struct.pack("<III", code, W, H) + body)

# PNG and JPEG kinds: grey, grey with alpha, grey with tRNS, palette with
# tRNS, 16-bit, interlaced; grey and CMYK JPEG.
source().convert("L").save("png_grey.png")
source_rgba().convert("LA").save("png_grey_alpha.png")
source().convert("L").save("png_grey_trns.png", transparency=40)
source(16).quantize(16, dither=Image.Dither.NONE).save("png_palette_trns.png", transparency=3)
magick("src_rgb.png", "png_rgb16.png", "-depth", "16")
magick("src_rgba.png", "png_interlaced.png", "-interlace", "PNG")
magick("src_rgb.png", "png_grey2bit.png", "-colorspace", "Gray", "-depth", "2")
source().convert("L").save("jpeg_grey.jpg", quality=90)
source().save("jpeg_rgb.jpg", quality=90)
source().convert("CMYK").save("jpeg_cmyk.jpg", quality=95)
magick("src_rgb.png", "jpeg_progressive.jpg", "-interlace", "JPEG", "-quality", "85")


# BMP headers and layouts the files above lack: plain 16-bit (5:5:5 without
# masks), plain 32-bit, and the 108-byte V4 header with bit fields.
def bmp16_plain(dst):
    im = source()
    row = (16 * W + 31) // 32 * 4
    data = bytearray()
    for y in reversed(range(H)):
        line = bytearray()
        for x in range(W):
            r, g, b = im.getpixel((x, y))
            line += struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))
        data += line + bytes(row - len(line))
    head = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 16, 0, len(data), 2835, 2835, 0, 0)
    open(dst, "wb").write(b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) + head + data)


def bmp_v4(src, dst):
    d = open(src, "rb").read()
    off, = struct.unpack_from("<I", d, 10)
    head = bytearray(d[14:14 + 108])
    struct.pack_into("<I", head, 0, 108)
    pixels = d[off:]
    new_off = 14 + 108
    open(dst, "wb").write(b"BM" + struct.pack("<IHHI", new_off + len(pixels), 0, 0, new_off) + head + pixels)


bmp16_plain("bmp_16bit_plain.bmp")
source_rgba().save("bmp_32bit_plain.bmp")
bmp_v4("bmp_32bit_v5.bmp", "bmp_32bit_v4.bmp")


# DDS files of the FourCC formats with channels other than 8:8:8:8, written
# here from the format table (channels cut to their widths).
def dds_packed(dst, code, bits, masks):
    im = source_rgba()
    head = bytearray(open("dds_argb.dds", "rb").read()[:128])
    struct.pack_into("<I", head, 20, W * bits // 8)
    struct.pack_into("<IIIIIII", head, 80, 4, code, bits, 0, 0, 0, 0)
    body = bytearray()
    for y in range(H):
        for x in range(W):
            v = 0
            for value, mask in zip(im.getpixel((x, y)), masks):
                if mask:
                    shift = (mask & -mask).bit_length() - 1
                    width = bin(mask).count("1")
                    v |= (value >> (8 - width)) << shift
            body += v.to_bytes(bits // 8, "little")
    open(dst, "wb").write(head + body)


for code, bits, masks in ((23, 16, (0xF800, 0x07E0, 0x001F, 0)), (25, 16, (0x7C00, 0x03E0, 0x001F, 0x8000)),
                          (26, 16, (0x0F00, 0x00F0, 0x000F, 0xF000)), (27, 8, (0xE0, 0x1C, 0x03, 0)),
                          (29, 16, (0xE0, 0x1C, 0x03, 0xFF00)), (32, 32, (0xFF, 0xFF00, 0xFF0000, 0xFF000000))):
    dds_packed("dds_fourcc%d.dds" % code, code, bits, masks)
