#!/usr/bin/python3
# Decodes pictures with PIL for the image tests: for every argument pair
# (picture, output) writes "width height\n" and the RGBA bytes, or "fail\n"
# when PIL cannot read the picture.
import sys
from PIL import Image

args = sys.argv[1:]
for src, dst in zip(args[0::2], args[1::2]):
    try:
        im = Image.open(src)
        im.load()
        rgba = im.convert("RGBA")
        with open(dst, "wb") as f:
            f.write(b"%d %d\n" % rgba.size)
            f.write(rgba.tobytes())
    except Exception as e:  # any failure to decode is an answer too
        with open(dst, "wb") as f:
            f.write(b"fail\n")
