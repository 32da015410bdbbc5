#!/usr/bin/python3
"""The play screen under a fixed seed, worked out independently of the game:
both deals from the seed (MT19937 with its 1998 seeding, RandomUpTo as the
product's upper word, the shuffle's and the pattern's draws, retries until a
main name can follow the start card), player 1's way to a card that follows
and then to one that does not, and the screen composed from the pictures at
its positions at rest, after the right take and after the wrong one.

  game_board.py plan SEED         prints player 1's keys: "right: KEYS" and
                                  "wrong: KEYS" (xdotool key names)
  game_board.py check RES SHOTS SEED
                                  compares board.png, right.png, wrong.png

A screenshot may catch the numbers in any glint row and the followers with or
without the flash (the draw counter's first ten values), so each is compared
with the ten compositions and the best counts. The clock and the frame rate
are masked; the message lines are boxes that must hold ink; blended areas may
differ by 5 per channel."""
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_card_table  # noqa: E402

MAGENTA = (255, 0, 255)
P2_CELL = 24  # player 2 stays on its starting cell


class Twister:
    """MT19937 seeded by the linear-congruential form of its first paper."""

    def __init__(self, seed):
        self.mt = []
        for _ in range(624):
            hi = seed & 0xFFFF0000
            seed = (seed * 69069 + 1) & 0xFFFFFFFF
            self.mt.append(hi | ((seed & 0xFFFF0000) >> 16))
            seed = (seed * 69069 + 1) & 0xFFFFFFFF
        self.index = 624

    def word(self):
        if self.index >= 624:
            mt = self.mt
            for k in range(624):
                y = (mt[k] & 0x80000000) | (mt[(k + 1) % 624] & 0x7FFFFFFF)
                mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.index = 0
        y = self.mt[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y

    def up_to(self, top):
        return (self.word() * (top + 1)) >> 32


def card_entries():
    """cards[k] = [(name, head, tail), ...], main names first."""
    cards = []
    for entries in make_card_table.read_rows(make_card_table.SOURCE):
        row = []
        for kind, name, reading, _ in entries:
            head, tail = make_card_table.head_tail(reading)
            row.append((name, head, tail, kind == "alias"))
        cards.append(row)
    return cards


def first_match(card, kana):
    for k, (_, head, _, alias) in enumerate(card):
        if head == kana:
            return k
    return -1


def main_match(card, kana):
    return any(head == kana and not alias for _, head, _, alias in card)


def deal(rng, cards):
    while True:
        order = list(range(100))
        for i in range(100):
            j = rng.up_to(99)
            order[i], order[j] = order[j], order[i]
        rng.up_to(6)  # the turn-over pattern
        name, _, tail, _ = cards[order[99]][0]
        if any(main_match(cards[order[p]], tail) for p in range(25)):
            return order, name, tail


def message_pieces(text):
    """The log's pieces of at most 50 bytes, never through a double-byte
    character, at most four."""
    raw = text.encode("cp932")[:200]
    pieces, start = [], 0
    while start < len(raw) and len(pieces) < 4:
        end = start
        while end < len(raw) and end - start < 50:
            lead = 0x81 <= raw[end] <= 0x9F or 0xE0 <= raw[end] <= 0xFC
            if lead and end - start == 49:
                break
            end += 2 if lead else 1
        pieces.append(raw[start:min(end, len(raw))])
        start = end
    return pieces


def path_keys(frm, to):
    """Along the row first, then the column; player 2's corner cell is never
    crossed because the target is never that cell."""
    keys = []
    c, r = frm % 5, frm // 5
    tc, tr = to % 5, to // 5
    keys += ["Right" if tc > c else "Left"] * abs(tc - c)
    keys += ["Down" if tr > r else "Up"] * abs(tr - r)
    return keys


class Match:
    """The second deal of the match (the first is made by the scene's start
    and replaced at the end of the fade-in) and the two takes."""

    def __init__(self, seed):
        cards = card_entries()
        rng = Twister(seed)
        deal(rng, cards)
        self.order, start_name, kana = deal(rng, cards)
        self.cards = cards
        self.current = self.order[99]
        on = set(range(25))
        rights = []
        for p in range(25):
            k = first_match(cards[self.order[p]], kana)
            if p == P2_CELL or k < 0:
                continue
            name, _, tail, _ = cards[self.order[p]][k]
            rest = on - {p}
            if any(first_match(cards[self.order[q]], tail) >= 0 for q in rest):
                wrongs = [q for q in sorted(rest) if q != P2_CELL and first_match(cards[self.order[q]], tail) < 0]
                if wrongs:
                    rights.append((p, k, name, tail, wrongs[0]))
        self.right, k, name, tail, self.wrong = rights[0]
        self.alias = k >= 10
        self.states = {
            "board": self.state(kana, on, 0, 0, 0, self.current, 0, ["まずは「%s」の「%s」" % (start_name, kana)]),
        }
        chain = 2 if self.alias else 1
        score = (chain + 1) * 50
        log = ["まずは「%s」の「%s」" % (start_name, kana), "次は「%s」の「%s」" % (name, tail)]
        taken = self.order[self.right]
        self.states["right"] = self.state(tail, on - {self.right}, score, chain, chain, taken, self.right, log)
        self.states["wrong"] = self.state(tail, on - {self.right}, score - 20, 0, chain, taken, self.wrong, log)

    def state(self, kana, on, score, chain, best, current, cell, log):
        lines = [p for text in log for p in message_pieces(text)][-4:]
        flash = [p for p in on if main_match(self.cards[self.order[p]], kana)]
        return dict(on=on, score=score, chain=chain, best=best, current=current, cell=cell, lines=len(lines),
                    flash=flash)

    def keys(self):
        return path_keys(0, self.right), path_keys(self.right, self.wrong)


class Pictures:
    def __init__(self, res):
        self.res = res
        self.cache = {}

    def cell(self, name, index, columns, w, h):
        if name not in self.cache:
            self.cache[name] = np.asarray(Image.open(f"{self.res}/image/{name}.bmp").convert("RGB")).astype(np.int32)
        pic = self.cache[name]
        x, y = (index % columns) * w, (index // columns) * h
        return pic[y:y + h, x:x + w]


def put(screen, src, x, y, alpha=255, keyed=True, add=False):
    h, w = src.shape[:2]
    dst = screen[y:y + h, x:x + w]
    keep = np.ones((h, w), bool) if not keyed else ~np.all(src == MAGENTA, axis=2)
    if add:
        out = np.minimum(dst + src, 255)
    elif alpha >= 255:
        out = src
    else:
        out = (src * alpha + dst * (255 - alpha)) // 255
    dst[keep] = out[keep]


def compose(pics, m, st, counter):
    glint = (counter // 2) % 4 if counter < 8 else 0
    flash = counter if counter < 10 else 0
    s = np.zeros((480, 640, 3), np.int32)
    put(s, pics.cell("wall", 0, 1, 640, 480), 0, 0, keyed=False)

    def number(value, n, x, y):
        digits = str(value)
        for i, d in enumerate(digits):
            put(s, pics.cell("font", 12 * glint + int(d), 12, 10, 20), x + (n - len(digits) + i) * 10, y)

    put(s, pics.cell("status", 0, 3, 150, 200), 0, 30, 127)
    put(s, pics.cell("status", 0, 3, 150, 200), 490, 160, 127)
    put(s, pics.cell("status", 1, 3, 150, 200), 0, 30)
    put(s, pics.cell("status", 2, 3, 150, 200), 490, 160)
    for (x0, y0), (score, chain, best) in (((33, 64), (st["score"], st["chain"], st["best"])), ((523, 194), (0, 0, 0))):
        number(score, 5, x0, y0)
        number(score, 5, x0, y0 + 40)
        number(chain, 3, x0, y0 + 80)
        number(best, 3, x0 + 52, y0 + 80)
        number(0, 5, x0, y0 + 120)
    cell_xy = [(152 + 67 * (p % 5), 30 + 67 * (p // 5)) for p in range(25)]
    for p in range(25):
        face = pics.cell("card", m.order[p], 10, 64, 64) if p in st["on"] else pics.cell("cardback", 0, 1, 64, 64)
        put(s, face, *cell_xy[p])
    if flash:
        for p in st["flash"]:
            put(s, pics.cell("light", flash - 1, 9, 64, 64), *cell_xy[p], add=True)
    put(s, pics.cell("black", 0, 1, 640, 90), 0, 372, 170)
    put(s, pics.cell("cursol", 0, 2, 64, 64), *cell_xy[st["cell"]])
    put(s, pics.cell("cursol", 1, 2, 64, 64), *cell_xy[P2_CELL])
    put(s, pics.cell("card", st["current"], 10, 64, 64), 53, 385)
    return s


def check(res, shots, seed):
    m = Match(seed)
    pics = Pictures(res)
    bad = 0
    for name, st in m.states.items():
        try:
            got = np.asarray(Image.open(f"{shots}/{name}.png").convert("RGB")).astype(np.int32)
        except OSError:
            print(f"game board: {name}.png missing")
            bad += 1
            continue
        if got.shape != (480, 640, 3):
            print(f"game board: {name} is {got.shape[1]}x{got.shape[0]}, not 640x480")
            bad += 1
            continue
        masked = np.zeros((480, 640), bool)
        masked[0:20, 605:640] = True   # frames per second
        masked[10:30, 276:364] = True  # the clock
        text_bottom = 375 + 22 * st["lines"]
        masked[375:text_bottom, 130:640] = True
        best = None
        for counter in range(10):
            want = compose(pics, m, st, counter)
            diff = np.abs(got - want).max(axis=2)
            count = int(((diff > 5) & ~masked).sum())
            if best is None or count < best[0]:
                best = (count, counter, diff)
        count, counter, diff = best
        inkless = [i for i in range(st["lines"]) if (diff[375 + 22 * i:397 + 22 * i, 130:] > 5).sum() < 20]
        if count:
            ys, xs = np.nonzero((diff > 5) & ~masked)
            print(f"game board: {name}: {count} pixels differ by more than 5, first at {xs[0]},{ys[0]}")
            bad += 1
        elif inkless:
            print(f"game board: {name}: message lines {inkless} hold no text")
            bad += 1
        else:
            print(f"game board: {name} as composed (draw counter {counter} or alike, {st['lines']} lines of text)")
    return bad


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "plan":
        right, wrong = Match(int(sys.argv[2], 0)).keys()
        print("right: " + " ".join(right))
        print("wrong: " + " ".join(wrong))
        return 0
    if len(sys.argv) == 5 and sys.argv[1] == "check":
        return 1 if check(sys.argv[2], sys.argv[3], int(sys.argv[4], 0)) else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
