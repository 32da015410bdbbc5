#!/usr/bin/python3
"""Takes a screenshot of an X window once the screen stands still: two shots
a moment apart that are equal below the top 30 rows (where the play
screen's clock and frame rate change) and not all black (a window that has
not drawn yet is black and still too). With --unlike, the screen must also
differ (by more than 5 in a channel) from a picture inside a box, so that a
screen held while the game loads is not taken. Writes the still shot, or the
last one after 60 seconds (exit status 1).
Usage: screen_still.py WINDOW OUT.png [--unlike PICTURE X0 Y0 X1 Y1]"""
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

TOP = 30


def grab(window, path):
    subprocess.run(["import", "-window", window, path], check=False)
    try:
        return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)
    except OSError:
        return None


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 8) or (len(args) == 8 and args[2] != "--unlike"):
        sys.exit(__doc__)
    window, out = args[0], args[1]
    unlike = None
    if len(args) == 8:
        pic = np.asarray(Image.open(args[3]).convert("RGB")).astype(np.int32)
        unlike = (pic, *(int(v) for v in args[4:]))
    work = out + ".next.png"
    last = grab(window, out)
    deadline = time.time() + 60
    while time.time() < deadline:
        time.sleep(0.1)
        now = grab(window, work)
        if now is None:
            continue
        still = last is not None and now.shape == last.shape and now.shape[0] > TOP
        still = still and now[TOP:].any() and not (now[TOP:] != last[TOP:]).any()
        if still and unlike is not None:
            pic, x0, y0, x1, y1 = unlike
            still = np.abs(now[y0:y1, x0:x1] - pic[y0:y1, x0:x1]).max() > 5
        os.replace(work, out)
        last = now
        if still:
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
