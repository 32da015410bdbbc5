"""Independent references for the sound tests (run with /usr/bin/python3).

  wav FILE OUT        -> writes the frames as read by Python's wave module to
                         OUT and prints "channels width rate frames"
  snr OURS REF CH     -> both raw s16le with CH channels; finds the offset
                         (within 0.2 s) that lines them up best and prints
                         "offset snr_db overlap_frames"
  interp IN OUT STEP CH -> linear interpolation of s16le IN at positions
                         j*STEP (numpy), rounded, written as s16le to OUT
  gains VOL PAN       -> the left and right gains of a volume and pan in
                         hundredths of a decibel
  peak RAW RATE CH    -> the strongest frequency of channel 0 (FFT, Hz)
"""
import sys
import wave

import numpy as np


def cmd_wav(path, out):
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        open(out, "wb").write(frames)
        print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())


def load(path, ch):
    a = np.fromfile(path, dtype="<i2").astype(np.float64)
    return a[: len(a) // ch * ch].reshape(-1, ch)


def cmd_snr(ours, ref, ch):
    ch = int(ch)
    a, b = load(ours, ch), load(ref, ch)
    best = None
    for off in range(-3000, 3001):
        if off >= 0:
            x, y = a[off:], b
        else:
            x, y = a, b[-off:]
        n = min(len(x), len(y))
        if n < 1000:
            continue
        # coarse score on a slice for speed, full SNR for the best few
        d = x[:n:7] - y[:n:7]
        score = float(np.sum(d * d))
        if best is None or score < best[0]:
            best = (score, off, n)
    _, off, n = best
    x, y = (a[off:], b) if off >= 0 else (a, b[-off:])
    x, y = x[:n], y[:n]
    noise = float(np.sum((x - y) ** 2))
    signal = float(np.sum(y * y))
    snr = 200.0 if noise == 0 else 10 * np.log10(signal / noise)
    print(off, "%.2f" % snr, n)


def cmd_interp(src, out, step, ch):
    ch = int(ch)
    step = float(step)
    x = load(src, ch)
    n = len(x)
    pos = np.arange(0, n - 1, step)
    pos = pos[pos + 1 < n]
    y = np.stack([np.interp(pos, np.arange(n), x[:, c]) for c in range(ch)], axis=1)
    np.clip(np.rint(y), -32768, 32767).astype("<i2").tofile(out)


def gain(h):
    return 0.0 if h <= -10000 else 10 ** (h / 2000.0)


def cmd_gains(vol, pan):
    vol, pan = int(vol), int(pan)
    g = gain(vol)
    left = g * (gain(-pan) if pan > 0 else 1.0)
    right = g * (gain(pan) if pan < 0 else 1.0)
    print("%.9f %.9f" % (left, right))


def cmd_peak(path, rate, ch):
    x = load(path, int(ch))[:, 0]
    x = x * np.hanning(len(x))
    spectrum = np.abs(np.fft.rfft(x))
    k = int(np.argmax(spectrum))
    # parabolic interpolation between bins
    if 0 < k < len(spectrum) - 1:
        a, b, c = np.log(spectrum[k - 1] + 1e-9), np.log(spectrum[k] + 1e-9), np.log(spectrum[k + 1] + 1e-9)
        k = k + 0.5 * (a - c) / (a - 2 * b + c)
    print("%.4f" % (k * float(rate) / len(x)))


if __name__ == "__main__":
    globals()["cmd_" + sys.argv[1]](*sys.argv[2:])
