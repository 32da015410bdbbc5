#!/usr/bin/python3
"""Judges a run of tools/check-movie-window.sh in its folder: the screenshots
show the frames ffmpeg decodes from colours.mp4, first at the window's corner
at their own size, then centred at twice the size, the colours in order; each
showing lasted the movie's length (ffprobe); the beeps in the sound that SDL's
disk driver wrote (16-bit stereo, 44.1 kHz) come a second apart in each. In
the seek runs (played to 2.5 s, sought back at once) every screenshot begun
100 ms or more after the seek shows the colour sought at the corner, and none
the colour before the seek.
Usage: movie_window_shots.py FOLDER"""
import glob
import json
import os
import re
import struct
import subprocess
import sys

from PIL import Image

W, H, SCALE = 160, 120, 2
RATE = 44100


def decoded_colours(movie):
    """The top colour of the picture at the middle of each second, as ffmpeg decodes it."""
    colours = []
    for second in range(4):
        raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", "%.2f" % (second + 0.5), "-i", movie,
                              "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                             capture_output=True, check=True).stdout
        at = (30 * W + 80) * 3
        colours.append(tuple(raw[at:at + 3]))
    return colours


def near(a, b, slack=24):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def which(colours, px):
    for i, c in enumerate(colours):
        if near(c, px):
            return i
    return None


def judge_shot(img, colours):
    """('corner' | 'centred', colour index) or None for a shot of neither."""
    rgb = img.convert("RGB")
    black, white = (0, 0, 0), (255, 255, 255)
    px = rgb.getpixel
    x0, y0 = (rgb.width - W * SCALE) // 2, (rgb.height - H * SCALE) // 2
    layouts = {
        "corner": (0, 0, 1),
        "centred": (x0, y0, SCALE),
    }
    for name, (x, y, s) in layouts.items():
        top = which(colours, px((x + 80 * s, y + 30 * s)))
        if top is None or not near(px((x + 80 * s, y + 90 * s)), white):
            continue
        # Nothing drawn beside the picture: the edges are where they belong.
        inside = [(x + 2, y + 2), (x + W * s - 3, y + 2), (x + 2, y + H * s - 3)]
        outside = [(x + W * s + 2, y + 2), (x + 2, y + H * s + 2)] + ([(x - 3, y + 2)] if x > 3 else [])
        if all(which(colours, px(p)) == top or near(px(p), white) for p in inside) and \
                all(near(px(p), black) for p in outside):
            return name, top
    return None


def beeps(path):
    data = open(path, "rb").read()
    n = len(data) // 4
    left = struct.unpack("<%dh" % (2 * n), data[:4 * n])[0::2]
    starts, quiet_since = [], None
    sounding = False
    for i, v in enumerate(left):
        if abs(v) > 3000:
            if not sounding:
                starts.append(i / RATE)
            sounding, quiet_since = True, None
        elif sounding:
            quiet_since = i if quiet_since is None else quiet_since
            if i - quiet_since > 400:
                sounding = False
    return starts


def seek_errors(folder, tag, movie, sought, before):
    """The seek run `tag` of `movie`: shots from 100 ms after the seek show
    the colour of second `sought` (0-based), none that of second `before`."""
    colours = decoded_colours(os.path.join(folder, movie))
    m = re.search(r"seek at (\d+) ms", open(os.path.join(folder, tag + "times.txt")).read())
    if not m:
        return ["%s: no seek reported" % tag]
    seek_at = int(m.group(1))
    errors, judged = [], 0
    for line in open(os.path.join(folder, tag + "shots.txt")):
        name, started = line.split()
        if int(started) < seek_at + 100:
            continue
        try:
            verdict = judge_shot(Image.open(os.path.join(folder, name)), colours)
        except OSError:
            continue
        judged += 1
        if verdict == ("corner", before):
            errors.append("%s: %s, %d ms after the seek, shows the colour from before it" %
                          (tag, name, int(started) - seek_at))
        elif verdict != ("corner", sought):
            errors.append("%s: %s, %d ms after the seek, shows %s, not the colour sought" %
                          (tag, name, int(started) - seek_at, verdict))
    if judged < 2:
        errors.append("%s: only %d screenshots after the seek" % (tag, judged))
    return errors


def main():
    folder = sys.argv[1]
    movie = os.path.join(folder, "colours.mp4")
    errors = []
    colours = decoded_colours(movie)
    length = float(json.loads(subprocess.run(
        ["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", movie],
        capture_output=True, check=True).stdout)["format"]["duration"])
    seen = []
    for shot in sorted(glob.glob(os.path.join(folder, "shot*.png"))):
        try:
            verdict = judge_shot(Image.open(shot), colours)
        except OSError:
            continue
        if verdict:
            seen.append(verdict)
    order = {"corner": 0, "centred": 1}
    keys = [(order[l], c) for l, c in seen]
    if keys != sorted(keys):
        errors.append("shots out of order: %s" % seen)
    for layout in order:
        shown = {c for l, c in seen if l == layout}
        if len(shown) < 2:
            errors.append("%s: fewer than two of the movie's colours seen (%s)" % (layout, seen))
    times = open(os.path.join(folder, "times.txt")).read()
    for label in ("graph", "full screen"):
        m = re.search(label + r" (-?\d+) ms", times)
        if not m or abs(int(m.group(1)) / 1000 - length) > 0.4:
            errors.append("%s took %s, the movie lasts %.2f s" % (label, m.group(1) if m else "?", length))
    starts = beeps(os.path.join(folder, "sound.raw"))
    # Four beeps a showing, a second apart; the second showing starts
    # whenever the first has ended.
    gaps = [b - a for a, b in zip(starts, starts[1:])]
    if len(starts) != 8 or any(abs(g - 1.0) > 0.03 for g in gaps[0:3] + gaps[4:7]):
        errors.append("beeps at %s, not four a second apart in each showing" % ["%.3f" % s for s in starts])
    # Played to 2.5 s (the third colour), sought back to 0.5 s and to 0 (the first).
    errors += seek_errors(folder, "seek-mp4-", "colours.mp4", 0, 2)
    errors += seek_errors(folder, "seek-mpg-", "colours.mpg", 0, 2)
    for e in errors:
        print("movie window:", e)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
