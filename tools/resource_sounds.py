"""The game's three sound effects, synthesised: click (cursor move, confirmation),
drop (a wrong take) and coin (a right take). 16-bit PCM mono WAV at 44.1 kHz.
"""
import os
import wave

import numpy as np

RATE = 44100


def seconds(t):
    return np.arange(int(RATE * t), dtype=np.float64) / RATE


def envelope(n, attack, release_curve):
    env = np.ones(n)
    a = max(1, int(RATE * attack))
    env[:a] = np.linspace(0.0, 1.0, a)
    env *= release_curve
    env[-64:] *= np.linspace(1.0, 0.0, 64)  # no click at the end
    return env


def square(phase, duty=0.5):
    return np.where((phase % 1.0) < duty, 1.0, -1.0)


def click():
    t = seconds(0.045)
    tone = 0.6 * np.sin(2 * np.pi * 2200 * t) + 0.4 * np.sin(2 * np.pi * 1300 * t)
    return tone * envelope(len(t), 0.001, np.exp(-t / 0.008))


def coin():
    parts = []
    for freq, length in ((988.0, 0.075), (1319.0, 0.38)):
        t = seconds(length)
        phase = freq * t
        tone = 0.55 * square(phase, 0.5) + 0.45 * np.sin(2 * np.pi * phase)
        decay = np.exp(-t / (0.03 if length < 0.1 else 0.14))
        parts.append(tone * envelope(len(t), 0.002, 0.35 + 0.65 * decay if length < 0.1 else decay))
    return np.concatenate(parts)


def drop():
    t = seconds(0.42)
    # Two falling notes of a low buzz: "bu-buu".
    freq = np.where(t < 0.13, 330.0 - 200 * t, 220.0 - 160 * (t - 0.13))
    phase = np.cumsum(freq) / RATE
    tone = 0.6 * square(phase, 0.35) + 0.4 * square(phase * 1.005, 0.5)
    gate = np.where((t > 0.11) & (t < 0.14), 0.15, 1.0)
    return tone * gate * envelope(len(t), 0.003, np.exp(-np.maximum(t - 0.14, 0) / 0.2))


def write_wav(path, samples, peak=0.7):
    samples = samples / np.max(np.abs(samples)) * peak
    data = np.clip(np.round(samples * 32767), -32768, 32767).astype("<i2").tobytes()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def make_all(directory):
    write_wav(os.path.join(directory, "click.wav"), click(), 0.6)
    write_wav(os.path.join(directory, "drop.wav"), drop(), 0.55)
    write_wav(os.path.join(directory, "coin.wav"), coin(), 0.6)
