#!/usr/bin/python3
# A WAV file's samples as 16-bit values, read with numpy from the file's own
# chunks: 8-bit (u - 128) x 256, 24- and 32-bit integers their top 16 bits,
# floats clipped to [-1, 1] and scaled by 32767. Written as raw int16.
# Usage: wave_reference.py in.wav out.s16
import struct
import sys

import numpy as np

data = open(sys.argv[1], 'rb').read()
pos, tag, bits, body = 12, None, None, None
while pos + 8 <= len(data):
    name, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    if name == b'fmt ':
        tag, _, _, _, _, bits = struct.unpack('<HHIIHH', data[pos + 8:pos + 24])
        if tag == 0xFFFE:  # extensible: the sub-format's first two bytes
            tag = struct.unpack('<H', data[pos + 32:pos + 34])[0]
    if name == b'data':
        body = data[pos + 8:pos + 8 + size]
        break
    pos += 8 + size + (size & 1)

if bits == 8:
    v = (np.frombuffer(body, np.uint8).astype(np.int64) - 128) * 256
elif bits == 24:
    b = np.frombuffer(body, np.uint8).reshape(-1, 3).astype(np.int64)
    x = b[:, 0] | b[:, 1] << 8 | b[:, 2] << 16
    v = np.where(x >= 1 << 23, x - (1 << 24), x) // 256
elif tag == 3:
    v = np.rint(np.clip(np.frombuffer(body, '<f4'), -1, 1) * 32767)
elif bits == 32:
    v = np.frombuffer(body, '<i4').astype(np.int64) // 65536
else:
    v = np.frombuffer(body, '<i2')
np.asarray(v, '<i2').tofile(sys.argv[2])
