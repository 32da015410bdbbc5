"""The play scene's tune: a cheerful 32-bar piece in C major at 132 beats a
minute (just under a minute), written as a Standard MIDI File of type 1 for any
General MIDI synthesiser. Its last bar turns round into the first and every
track ends exactly on the final bar line, so looping from the start is seamless.
"""
import struct

DIVISION = 480           # ticks per quarter note
EIGHTH = DIVISION // 2
BAR = 4 * DIVISION
TEMPO_BPM = 132
BARS = 32

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """'C5' -> 72, 'F#4' -> 66 (C4 is middle C, 60)."""
    n = NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        n, rest = n + 1, rest[1:]
    elif rest.startswith("b"):
        n, rest = n - 1, rest[1:]
    return 12 * (int(rest) + 1) + n


# Melody, one list per bar of (note or "r", length in eighths); each bar is 8 eighths.
A = [
    [("E5", 2), ("G5", 2), ("C6", 2), ("G5", 2)],
    [("A5", 3), ("G5", 1), ("E5", 2), ("C5", 2)],
    [("F5", 2), ("A5", 2), ("C6", 2), ("A5", 2)],
    [("G5", 3), ("F5", 1), ("E5", 2), ("D5", 2)],
    [("E5", 1), ("F5", 1), ("G5", 2), ("E5", 2), ("C5", 2)],
    [("A5", 2), ("C6", 2), ("B5", 2), ("A5", 2)],
    [("A5", 2), ("F5", 2), ("G5", 2), ("B5", 2)],
    [("C6", 6), ("r", 2)],
]
A2 = [
    [("C6", 2), ("B5", 1), ("A5", 1), ("G5", 2), ("E5", 2)],
    [("A5", 2), ("E5", 2), ("C5", 2), ("E5", 2)],
    [("F5", 1), ("G5", 1), ("A5", 2), ("C6", 2), ("F5", 2)],
    [("G5", 2), ("B5", 2), ("D6", 2), ("B5", 2)],
    [("C6", 2), ("G5", 2), ("E5", 2), ("G5", 2)],
    [("A5", 3), ("B5", 1), ("C6", 2), ("A5", 2)],
    [("F5", 2), ("A5", 2), ("D5", 2), ("B4", 2)],
    [("C5", 4), ("G4", 2), ("r", 2)],
]
B = [
    [("A5", 2), ("A5", 1), ("G5", 1), ("F5", 2), ("A5", 2)],
    [("B5", 2), ("B5", 1), ("A5", 1), ("G5", 2), ("B5", 2)],
    [("G5", 2), ("E5", 2), ("B4", 2), ("E5", 2)],
    [("C6", 4), ("B5", 2), ("A5", 2)],
    [("F5", 2), ("A5", 2), ("C6", 2), ("F6", 2)],
    [("D6", 2), ("C6", 1), ("B5", 1), ("A5", 2), ("G5", 2)],
    [("F5", 2), ("A5", 2), ("D6", 2), ("C6", 2)],
    [("B5", 2), ("G5", 2), ("D5", 2), ("F5", 2)],
]
# The last bar turns round (C, then G) into the opening E5 of bar 1.
A_LAST = A[:7] + [[("C6", 4), ("G5", 2), ("D5", 2)]]
MELODY = A + A2 + B + A_LAST

# Chords, one or two per bar (two split the bar in halves).
CHORDS_A = [["C"], ["Am"], ["F"], ["G"], ["C"], ["Am"], ["F", "G"], ["C"]]
CHORDS_B = [["F"], ["G"], ["Em"], ["Am"], ["F"], ["G"], ["Dm"], ["G"]]
CHORDS = CHORDS_A + CHORDS_A + CHORDS_B + CHORDS_A[:7] + [["C", "G"]]

TRIADS = {"C": ("C", 0), "Am": ("A", 1), "F": ("F", 0), "G": ("G", 0), "Em": ("E", 1), "Dm": ("D", 1)}


def chord_tones(name, octave):
    root, minor = TRIADS[name]
    r = pitch(root + str(octave))
    return [r, r + (3 if minor else 4), r + 7]


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def track(events, end_tick):
    """events: (tick, order, bytes); note-offs sort before note-ons at one tick."""
    events = sorted(events, key=lambda e: (e[0], e[1]))
    data = bytearray()
    last = 0
    for tick, _, msg in events:
        data += var_len(tick - last) + msg
        last = tick
    data += var_len(end_tick - last) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def note(events, channel, start, length, key, velocity):
    events.append((start, 1, bytes((0x90 | channel, key, velocity))))
    events.append((start + length, 0, bytes((0x80 | channel, key, 0))))


def meta(events, tick, kind, payload):
    events.append((tick, 0, bytes((0xFF, kind)) + var_len(len(payload)) + payload))


def setup(events, channel, program, volume, name):
    meta(events, 0, 0x03, name.encode("ascii"))
    events.append((0, 0, bytes((0xB0 | channel, 7, volume))))
    events.append((0, 0, bytes((0xB0 | channel, 10, 64))))
    if program is not None:
        events.append((0, 0, bytes((0xC0 | channel, program))))


def conductor():
    ev = []
    meta(ev, 0, 0x03, b"Numarokipe play theme")
    meta(ev, 0, 0x51, struct.pack(">I", 60000000 // TEMPO_BPM)[1:])
    meta(ev, 0, 0x58, bytes((4, 2, 24, 8)))
    meta(ev, 0, 0x59, bytes((0, 0)))  # C major
    return ev


def melody():
    ev = []
    setup(ev, 0, 73, 100, "Melody")  # flute
    t = 0
    for bar in MELODY:
        assert sum(l for _, l in bar) == 8
        for n, length in bar:
            if n != "r":
                note(ev, 0, t, length * EIGHTH - 20, pitch(n), 104)
            t += length * EIGHTH
    return ev


def halves(bar):
    return [(c, BAR // len(bar)) for c in bar]


def accompaniment():
    ev = []
    setup(ev, 1, 12, 82, "Marimba")
    pattern = [0, 1, 2, 3, 2, 1, 2, 1]  # indexes into root, third, fifth, octave
    t = 0
    for bar in CHORDS:
        for chord, length in halves(bar):
            tones = chord_tones(chord, 4)
            tones.append(tones[0] + 12)
            steps = length // EIGHTH
            for i in range(steps):
                note(ev, 1, t + i * EIGHTH, EIGHTH - 10, tones[pattern[i % 8 if steps == 8 else i % 4]], 70)
            t += length
    return ev


def bass():
    ev = []
    setup(ev, 2, 33, 96, "Bass")  # electric bass (finger)
    t = 0
    for bar in CHORDS:
        for chord, length in halves(bar):
            root = chord_tones(chord, 2)[0]
            if root < pitch("E2"):
                root += 12
            fifth = root + 7
            beats = length // DIVISION
            line = [root, root, fifth, root + 12][:beats] if beats == 4 else [root, fifth]
            for i, key in enumerate(line):
                note(ev, 2, t + i * DIVISION, DIVISION - 40, key, 92)
            t += length
    return ev


def drums():
    ev = []
    setup(ev, 9, None, 90, "Drums")
    kick, snare, hat, crash, tom = 36, 38, 42, 49, 45
    for b in range(BARS):
        t = b * BAR
        if b % 8 == 0:
            note(ev, 9, t, EIGHTH, crash, 80)
        for i in range(8):
            note(ev, 9, t + i * EIGHTH, EIGHTH // 2, hat, 58 if i % 2 else 72)
        note(ev, 9, t, EIGHTH, kick, 100)
        note(ev, 9, t + 2 * DIVISION, EIGHTH, kick, 92)
        if b % 2 == 1:
            note(ev, 9, t + 2 * DIVISION + EIGHTH, EIGHTH, kick, 80)
        note(ev, 9, t + DIVISION, EIGHTH, snare, 92)
        if b % 8 == 7:  # a fill into the next section (and, at the end, into the start)
            for i, key in enumerate((snare, snare, tom, tom)):
                note(ev, 9, t + 3 * DIVISION + i * (EIGHTH // 2), EIGHTH // 2, key, 84 + 4 * i)
        else:
            note(ev, 9, t + 3 * DIVISION, EIGHTH, snare, 92)
    return ev


def midi_bytes():
    end = BARS * BAR
    tracks = [conductor(), melody(), accompaniment(), bass(), drums()]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), DIVISION)
    return header + b"".join(track(ev, end) for ev in tracks)


def make(path):
    with open(path, "wb") as f:
        f.write(midi_bytes())
