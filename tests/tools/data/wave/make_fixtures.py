#!/usr/bin/env python3
"""Writes the WAVE fixtures with Python's own wave module, and beside each
the integer samples it holds (frame by frame, channel by channel), as an
independent reference for the reader and the writer."""
import random
import wave

FIXTURES = [
    ("pcm8_mono", 1, 1, 8000, 37),
    ("pcm16_stereo", 2, 2, 44100, 50),
    ("pcm24_mono", 1, 3, 48000, 41),
    ("pcm32_three", 3, 4, 96000, 23),
]

random.seed(20261213)
for name, channels, width, rate, frames in FIXTURES:
    bits = 8 * width
    values = []
    for _ in range(frames * channels):
        if width == 1:
            values.append(random.randint(0, 255))
        else:
            values.append(random.randint(-(1 << (bits - 1)), (1 << (bits - 1)) - 1))
    # Full scale both ways.
    values[0] = 0 if width == 1 else -(1 << (bits - 1))
    values[1] = 255 if width == 1 else (1 << (bits - 1)) - 1
    data = b"".join(v.to_bytes(width, "little", signed=width > 1) for v in values)
    with wave.open(name + ".wav", "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(data)
    with wave.open(name + ".wav", "rb") as back:
        assert back.readframes(frames) == data
    with open(name + ".txt", "w") as text:
        text.write("%d %d %d %d\n" % (channels, bits, rate, frames))
        text.write(" ".join(str(v) for v in values) + "\n")
