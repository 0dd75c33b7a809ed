#!/usr/bin/env python3
"""Writes colorsys_grid.txt: Python's colorsys.hsv_to_rgb over a grid of byte
hue (a full turn is 256), saturation and value (255 is full), one line per
point: h s v r g b, the channels scaled to 0..255 with three decimals."""
import colorsys
import os

hues = sorted(set(range(0, 256, 5)) | {42, 43, 85, 86, 127, 128, 170, 171, 212, 213, 254, 255})
levels = [0, 1, 64, 127, 128, 200, 254, 255]
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "colorsys_grid.txt")
with open(path, "w") as out:
    for h in hues:
        for s in levels:
            for v in levels:
                r, g, b = colorsys.hsv_to_rgb(h / 256.0, s / 255.0, v / 255.0)
                out.write("%d %d %d %.3f %.3f %.3f\n" % (h, s, v, r * 255, g * 255, b * 255))
