#!/usr/bin/python3
"""Makes the resource tests' pictures in the given folder: bitmaps and icon
files written by PIL or, for the forms PIL does not write, byte by byte
here, and next to each the pixels PIL reads from it (the expectation):
NAME.expect holds "width height\\n" and then R, G, B, A for every pixel,
rows top-down. Also bitmaps that cannot be linked (run-length encoded, a
PNG or JPEG inside a BMP).

Usage: make_fixtures.py OUTPUT_FOLDER"""
import io
import os
import struct
import sys
import warnings

from PIL import Image

OUT = sys.argv[1]


def put(name, data):
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(data)


def expect(name, picture):
    picture = picture.convert('RGBA')
    with open(os.path.join(OUT, name + '.expect'), 'wb') as f:
        f.write(b'%d %d\n' % picture.size)
        f.write(picture.tobytes())


def pattern(w, h, seed):
    """An RGB picture in which neighbouring pixels differ."""
    im = Image.new('RGB', (w, h))
    im.putdata([((x * 37 + y * 11 + seed) % 256, (x * 5 + y * 71 + 3 * seed) % 256, (x * y * 13 + seed * 7) % 256)
                for y in range(h) for x in range(w)])
    return im


def rows_bottom_up(rows, bottom_up=True):
    return b''.join(reversed(rows) if bottom_up else rows)


def pad(row):
    return row + b'\0' * (-len(row) % 4)


def bmp(header, extra, pixels):
    offset = 14 + len(header) + len(extra)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + header + extra + pixels


def info_header(w, h, bits, compression, size, used=0, length=40):
    head = struct.pack('<IiiHHIIiiII', length, w, h, 1, bits, compression, size, 2835, 2835, used, 0)
    return head + b'\0' * (length - 40)


def bitmaps():
    # PIL's own BMP writer: 1, 8 and 24 bits.
    im = Image.new('1', (13, 7))
    im.putdata([(x * 3 + y) % 5 < 2 for y in range(7) for x in range(13)])
    data = io.BytesIO()
    im.save(data, 'BMP')
    put('bitmap_1.bmp', data.getvalue())

    im = pattern(19, 11, 1).quantize(20)
    data = io.BytesIO()
    im.save(data, 'BMP')
    put('bitmap_8.bmp', data.getvalue())

    data = io.BytesIO()
    pattern(33, 9, 2).save(data, 'BMP')  # rows of 100 bytes
    put('bitmap_24.bmp', data.getvalue())

    # 4 bits with a table of 5 colours.
    w, h = 11, 6
    table = [(10, 200, 30), (250, 0, 5), (0, 0, 255), (90, 90, 90), (255, 255, 0)]
    rows = []
    for y in range(h):
        idx = [(x + 2 * y) % 5 for x in range(w)] + [0]
        rows.append(pad(bytes(idx[i] << 4 | idx[i + 1] for i in range(0, w, 2))))
    extra = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in table)
    pixels = rows_bottom_up(rows)
    put('bitmap_4.bmp', bmp(info_header(w, h, 4, 0, len(pixels), used=5), extra, pixels))

    # 24 bits, rows top-down.
    src = pattern(7, 5, 3)
    rows = [pad(b''.join(struct.pack('<BBB', *reversed(src.getpixel((x, y)))) for x in range(7))) for y in range(5)]
    pixels = rows_bottom_up(rows, bottom_up=False)
    put('bitmap_24_top_down.bmp', bmp(info_header(7, -5, 24, 0, len(pixels)), b'', pixels))

    # 16-bit fields 5:6:5, the masks after a 40-byte header. The channels
    # take the values on which the usual ways of widening 5 and 6 bits to 8
    # agree (PIL's c * 255 / 31 and the bit copy c << 3 | c >> 2 differ by
    # one on the others).
    five = [c for c in range(32) if c * 255 // 31 == (c << 3 | c >> 2)]
    six = [c for c in range(64) if c * 255 // 63 == (c << 2 | c >> 4)]
    w, h = 10, 6
    rows = []
    for y in range(h):
        vals = [five[(x * 3 + y) % len(five)] << 11 | six[(x * 7 + 5 * y) % len(six)] << 5 |
                five[(x + 9 * y) % len(five)] for x in range(w)]
        rows.append(pad(struct.pack('<%dH' % w, *vals)))
    pixels = rows_bottom_up(rows)
    masks = struct.pack('<III', 0xF800, 0x07E0, 0x001F)
    put('bitmap_16_fields.bmp', bmp(info_header(w, h, 16, 3, len(pixels)), masks, pixels))

    # 32-bit fields in a 124-byte header, red in the top byte.
    w, h = 9, 4
    src = pattern(w, h, 4)
    rows = []
    for y in range(h):
        rows.append(b''.join(struct.pack('<I', r << 24 | g << 16 | b << 8 | 0x5A)
                             for r, g, b in (src.getpixel((x, y)) for x in range(w))))
    pixels = rows_bottom_up(rows)
    header = bytearray(info_header(w, h, 32, 3, len(pixels), length=124))
    struct.pack_into('<IIII', header, 40, 0xFF000000, 0x00FF0000, 0x0000FF00, 0)
    put('bitmap_32_fields_v5.bmp', bmp(bytes(header), b'', pixels))

    # The oldest header: 12 bytes, a full table of three-byte entries.
    w, h = 6, 3
    header = struct.pack('<IHHHH', 12, w, h, 1, 8)
    extra = b''.join(struct.pack('<BBB', (i * 3) % 256, (i * 7) % 256, 255 - i) for i in range(256))
    rows = [pad(bytes((x * 40 + y * 9) % 256 for x in range(w))) for y in range(h)]
    pixels = rows_bottom_up(rows)
    put('bitmap_8_core.bmp', bmp(header, extra, pixels))

    for name in ('bitmap_1.bmp', 'bitmap_4.bmp', 'bitmap_8.bmp', 'bitmap_24.bmp', 'bitmap_24_top_down.bmp',
                 'bitmap_16_fields.bmp', 'bitmap_32_fields_v5.bmp', 'bitmap_8_core.bmp'):
        expect(name, Image.open(os.path.join(OUT, name)))

    # Forms that cannot be linked.
    rle = b'\x02\x01\x00\x00\x00\x01'  # two pixels of colour 1, end of picture
    extra = struct.pack('<II', 0, 0xFFFFFF)
    put('refused_rle8.bmp', bmp(info_header(2, 1, 8, 1, len(rle), used=2), extra, rle))
    put('refused_rle4.bmp', bmp(info_header(2, 1, 4, 2, len(rle), used=2), extra, rle))
    data = io.BytesIO()
    pattern(2, 2, 5).save(data, 'PNG')
    put('refused_png.bmp', bmp(info_header(2, 2, 0, 5, len(data.getvalue())), b'', data.getvalue()))
    data = io.BytesIO()
    pattern(8, 8, 6).save(data, 'JPEG')
    put('refused_jpeg.bmp', bmp(info_header(8, 8, 0, 4, len(data.getvalue())), b'', data.getvalue()))


def rgba_pattern(w, h, seed):
    im = pattern(w, h, seed).convert('RGBA')
    im.putalpha(Image.new('L', (w, h)))
    im.putalpha(Image.frombytes('L', (w, h), bytes(((x + y) * 29 + seed) % 256 for y in range(h) for x in range(w))))
    return im


def ico_file(images):
    """An icon file of (directory width byte, height byte, bits, data)."""
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b'', b''
    for wb, hb, bits, data in images:
        entries += struct.pack('<BBBBHHII', wb, hb, 0, 0, 1, bits, len(data), offset + len(blobs))
        blobs += data
    return head + entries + blobs


def ico_dib(src, bits, mask=None):
    """A DIB picture of an icon: header with twice the height, colour rows,
    AND mask rows (1 = see-through), all bottom-up."""
    w, h = src.size
    rgba = src.convert('RGBA')
    table = b''
    if bits <= 8:
        pal = src.convert('RGB').quantize(1 << bits)
        colours = pal.getpalette()[:3 * (1 << bits)]
        colours += [0] * (3 * (1 << bits) - len(colours))
        table = b''.join(struct.pack('<BBBB', colours[3 * i + 2], colours[3 * i + 1], colours[3 * i], 0)
                         for i in range(1 << bits))
        rows = []
        for y in range(h):
            idx = [pal.getpixel((x, y)) for x in range(w)]
            if bits == 8:
                rows.append(pad(bytes(idx)))
            else:
                idx += [0] * (-w % 2)
                rows.append(pad(bytes(idx[i] << 4 | idx[i + 1] for i in range(0, len(idx), 2))))
    elif bits == 24:
        rows = [pad(b''.join(struct.pack('<BBB', b, g, r) for r, g, b, _ in (rgba.getpixel((x, y)) for x in range(w))))
                for y in range(h)]
    else:
        rows = [b''.join(struct.pack('<BBBB', b, g, r, a) for r, g, b, a in (rgba.getpixel((x, y)) for x in range(w)))
                for y in range(h)]
    mask_rows = []
    for y in range(h):
        bits_row = [1 if mask and mask(x, y) else 0 for x in range(w)]
        bits_row += [0] * (-w % 8)
        mask_rows.append(pad(bytes(sum(b << (7 - k) for k, b in enumerate(bits_row[i:i + 8]))
                                   for i in range(0, len(bits_row), 8))))
    colour = rows_bottom_up(rows)
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, bits, 0, len(colour), 0, 0, 0, 0)
    return header + table + colour + rows_bottom_up(mask_rows)


def png_bytes(im):
    data = io.BytesIO()
    im.save(data, 'PNG')
    return data.getvalue()


def icons():
    # PIL's own icon writer: PNG pictures of 16, 32 and 48.
    data = io.BytesIO()
    rgba_pattern(48, 48, 7).save(data, 'ICO', sizes=[(16, 16), (32, 32), (48, 48)])
    put('icon_png.ico', data.getvalue())

    # DIB pictures: the largest two are 32 x 32, the 32-bit one with alpha wins.
    hole = lambda x, y: (x - 10) ** 2 + (y - 8) ** 2 < 30
    put('icon_dib.ico', ico_file([
        (16, 16, 8, ico_dib(pattern(16, 16, 8), 8, hole)),
        (32, 32, 24, ico_dib(pattern(32, 32, 9), 24, hole)),
        (32, 32, 32, ico_dib(rgba_pattern(32, 32, 10), 32)),
        (24, 24, 4, ico_dib(pattern(24, 24, 11), 4, hole)),
    ]))

    # One 24-bit picture 20 wide, its AND mask cutting pixels away.
    put('icon_mask.ico', ico_file([(20, 12, 24, ico_dib(pattern(20, 12, 12), 24, lambda x, y: (x * y) % 3 == 0))]))

    # A PNG larger than 256 x 256 is passed over for the next largest.
    put('icon_large.ico', ico_file([(0, 0, 32, png_bytes(rgba_pattern(300, 300, 13))),
                                    (64, 64, 32, png_bytes(rgba_pattern(64, 64, 14)))]))

    for name in ('icon_png.ico', 'icon_dib.ico', 'icon_mask.ico'):
        expect(name, Image.open(os.path.join(OUT, name)))
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')  # PIL notes the 300 x 300 picture's directory entry
        im = Image.open(os.path.join(OUT, 'icon_large.ico'))
        im.size = (64, 64)
        expect('icon_large.ico', im)


os.makedirs(OUT, exist_ok=True)
bitmaps()
icons()
