#!/usr/bin/python3
"""Builds the card table from tools/card_names.tsv.

The table is 100 cards x 20 entries of 136 bytes (head kana, tail kana, name), all
Shift-JIS bytes encoded here, so the C++ compiler's charset never touches them.
Writes game/card_table_data.cpp; --binary PATH writes the raw table instead, and
--check fails when the committed source is out of date.
"""
import argparse
import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SOURCE = os.path.join(HERE, "card_names.tsv")
OUTPUT = os.path.join(ROOT, "game", "card_table_data.cpp")

CARDS = 100
ENTRIES = 20
MAINS = 10
NAME_BYTES = 128
PLAIN = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわ"
SMALL = {"ぁ": "あ", "ぃ": "い", "ぅ": "う", "ぇ": "え", "ぉ": "お", "っ": "つ",
         "ゃ": "や", "ゅ": "ゆ", "ょ": "よ", "ゎ": "わ", "ゕ": "か", "ゖ": "け"}
# Entries that players and tests know by heart; the data file may not move them.
FIXED = {(0, 0): "あじさい", (1, 0): "イカ", (1, 5): "げそ", (10, 0): "砂糖", (10, 7): "パウダー"}


class DataError(Exception):
    pass


def to_hiragana(ch):
    code = ord(ch)
    if 0x30A1 <= code <= 0x30F6:  # katakana letters map onto hiragana 0x60 below
        return chr(code - 0x60)
    return ch


def fold(ch):
    """One kana of a reading as the plain kana the game compares."""
    ch = to_hiragana(ch)
    if ch in SMALL:
        return SMALL[ch]
    if ch == "ゔ":
        return "う"
    base = unicodedata.normalize("NFD", ch)[0]  # drops (han)dakuten
    return base


def is_kana(ch):
    h = to_hiragana(ch)
    return ("\u3041" <= h <= "\u3096") or ch == "ー"


def head_tail(reading):
    kana = [c for c in reading if c != "ー"]
    if not kana:
        raise DataError("reading has no kana")
    while reading.endswith("ー"):
        reading = reading[:-1]
    head, tail = fold(kana[0]), fold(reading[-1])
    if reading[-1] in ("ん", "ン"):
        raise DataError("reading ends in ん")
    for k in (head, tail):
        if k not in PLAIN:
            raise DataError("kana %s is not one of the 44 plain kana" % k)
    return head, tail


def read_rows(path):
    """Returns cards[k] = list of (kind, name, reading, line number)."""
    cards = [[] for _ in range(CARDS)]
    seen = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            where = "%s:%d" % (os.path.basename(path), number)
            cols = line.split("\t")
            try:
                if len(cols) != 4:
                    raise DataError("row needs 4 tab-separated columns (card, kind, name, reading)")
                card, kind, name, reading = cols
                if not card.isdigit() or not 0 <= int(card) < CARDS:
                    raise DataError("card number must be 0 to %d" % (CARDS - 1))
                card = int(card)
                if kind not in ("main", "alias"):
                    raise DataError("kind must be main or alias")
                if not name or not reading:
                    raise DataError("name and reading must not be empty")
                if not all(is_kana(c) for c in reading):
                    raise DataError("reading is not kana")
                head_tail(reading)
                try:
                    encoded = name.encode("cp932")
                except UnicodeEncodeError:
                    raise DataError("name is not encodable in Shift-JIS (CP932)")
                if len(encoded) >= NAME_BYTES:
                    raise DataError("name is %d bytes; at most %d fit" % (len(encoded), NAME_BYTES - 1))
                if name in seen:
                    raise DataError("name already used at %s" % seen[name])
                entries = cards[card]
                mains = sum(1 for e in entries if e[0] == "main")
                aliases = len(entries) - mains
                if kind == "main" and aliases:
                    raise DataError("main name after an alias; main names come first")
                if kind == "main" and mains >= MAINS:
                    raise DataError("card has more than %d main names" % MAINS)
                if kind == "alias" and mains < MAINS:
                    raise DataError("alias on a card without %d main names" % MAINS)
                if kind == "alias" and aliases >= ENTRIES - MAINS:
                    raise DataError("card has more than %d aliases" % (ENTRIES - MAINS))
                fixed = FIXED.get((card, len(entries)))
                if fixed is not None and fixed != name:
                    raise DataError("card %d entry %d must stay %s" % (card, len(entries), fixed))
            except DataError as e:
                raise DataError("%s: %s" % (where, e))
            seen[name] = where
            entries.append((kind, name, reading, number))
    for card, entries in enumerate(cards):
        if not entries:
            raise DataError("card %d has no names" % card)
    for (card, entry), name in FIXED.items():
        if len(cards[card]) <= entry:
            raise DataError("card %d entry %d must stay %s" % (card, entry, name))
    return cards


def entry_bytes(name, reading):
    head, tail = head_tail(reading)
    raw = name.encode("cp932")
    return (head.encode("cp932") + b"\0\0", tail.encode("cp932") + b"\0\0",
            raw + b"\0" * (NAME_BYTES - len(raw)))


def table_bytes(cards):
    out = bytearray()
    for entries in cards:
        for i in range(ENTRIES):
            if i < len(entries):
                _, name, reading, _ = entries[i]
                out += b"".join(entry_bytes(name, reading))
            else:
                out += bytes(8 + NAME_BYTES)
    return bytes(out)


def c_bytes(data):
    return '"' + "".join("\\x%02x" % b for b in data.rstrip(b"\0")) + '"'


def source_text(cards):
    lines = [
        "// The card table: 100 cards of 20 entries (head kana, tail kana, name), Shift-JIS.",
        "// Generated by tools/make_card_table.py from tools/card_names.tsv; do not edit by hand.",
        '#include "game/card_table.h"',
        "",
        "const CardEntry CardTable[kCardCount][kEntriesPerCard] = {",
    ]
    for card, entries in enumerate(cards):
        lines.append("    { // card %d" % card)
        for kind, name, reading, _ in entries:
            head, tail, raw = entry_bytes(name, reading)
            lines.append("        {%s, %s, %s}, // %s %s" % (c_bytes(head), c_bytes(tail), c_bytes(raw), kind, reading))
        lines.append("    },")
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", default=SOURCE, help="the names file (default tools/card_names.tsv)")
    ap.add_argument("--output", default=OUTPUT, help="the C++ file to write")
    ap.add_argument("--binary", help="write the raw 272000-byte table to this path instead")
    ap.add_argument("--check", action="store_true", help="fail when the C++ file is out of date")
    args = ap.parse_args()
    try:
        cards = read_rows(args.source)
    except (DataError, OSError) as e:
        print("make_card_table: %s" % e, file=sys.stderr)
        return 1
    if args.binary:
        with open(args.binary, "wb") as f:
            f.write(table_bytes(cards))
        return 0
    text = source_text(cards)
    if args.check:
        try:
            with open(args.output, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print("make_card_table: %s is out of date; run tools/make_card_table.py" % args.output,
                  file=sys.stderr)
            return 1
        return 0
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
