"""WAVE files for the damaged-format tests (run with /usr/bin/python3).

  damaged_formats.py DIR

writes DIR/good.wav with Python's wave module (one channel, 22050 Hz, 16 bits,
half a second of a known pattern) and, for every case below, DIR/<case>.wav: the
same file with one field of its "fmt " chunk set to another value. The first
three are the inputs that fuzzing the streamed loader found; the rest change
one field each. Prints one line a case: "<case> <field> <value>".
"""
import struct
import sys
import wave

# Offsets of the fields in the 44-byte header the wave module writes.
FIELDS = {
    "nChannels": (22, "<H"),
    "nSamplesPerSec": (24, "<I"),
    "nAvgBytesPerSec": (28, "<I"),
    "nBlockAlign": (32, "<H"),
    "wBitsPerSample": (34, "<H"),
}

CASES = [
    ("average_0", "nAvgBytesPerSec", 0),
    ("average_6803AC44", "nAvgBytesPerSec", 0x6803AC44),
    ("average_8F00AC44", "nAvgBytesPerSec", 0x8F00AC44),
    ("channels_0", "nChannels", 0),
    ("channels_3", "nChannels", 3),
    ("bits_12", "wBitsPerSample", 12),
    ("rate_0", "nSamplesPerSec", 0),
    ("align_3", "nBlockAlign", 3),
    ("average_huge", "nAvgBytesPerSec", 0xFFFFFFFF),
]


def main(out):
    frames = b"".join(struct.pack("<h", (k * 37) % 2000 * 16 - 16000) for k in range(11025))
    good = out + "/good.wav"
    with wave.open(good, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(frames)
    data = open(good, "rb").read()
    assert data[12:16] == b"fmt " and data[36:40] == b"data"
    for name, field, value in CASES:
        offset, code = FIELDS[field]
        bad = bytearray(data)
        struct.pack_into(code, bad, offset, value)
        open("%s/%s.wav" % (out, name), "wb").write(bytes(bad))
        print(name, field, value)


if __name__ == "__main__":
    main(sys.argv[1])
