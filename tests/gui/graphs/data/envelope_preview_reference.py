#!/usr/bin/python3
"""Renders envelope-menu previews from their paths by the splat and circle
rules alone, as an independent reference for the C++ drawing.

Input (stdin), one command a line: "L x y" draws the pen to (x, y), "D x y"
fills a dot of radius 2 at (x, y), "N" ends a picture. Each picture starts
with the pen at (3, 45) on a cleared 48 x 48 mask; every point lies inside
it. Output: one line per picture, its mask as hex, row by row.
"""
import math
import sys

import numpy as np

SIZE = 48


def add(mask, x, y, coverage, alpha=255):
    if coverage == 0 or not (0 <= x < SIZE and 0 <= y < SIZE):
        return
    mask[y, x] = min(255, int(mask[y, x]) + ((coverage * (alpha + 1)) >> 8))


def splat(mask, x, y):
    ix, iy = int(x), int(y)
    fx, fy = int((x - ix) * 255), int((y - iy) * 255)
    add(mask, ix + 1, iy + 1, ((fx + 1) * fy) >> 8)
    add(mask, ix + 1, iy, ((fx + 1) * (255 - fy)) >> 8)
    add(mask, ix, iy + 1, ((256 - fx) * fy) >> 8)
    add(mask, ix, iy, ((256 - fx) * (255 - fy)) >> 8)


def line(mask, a, b):
    # Inside the mask the clip only orders the ends by x.
    if b[0] < a[0]:
        a, b = b, a
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = math.sqrt(dx * dx + dy * dy)
    d = (dx / length, dy / length) if length > 0 else (1.0, 0.0)
    if abs(d[0]) < 0.001:
        step = abs(d[1])
        x, y = a[0], min(a[1], b[1])
        while y <= max(a[1], b[1]):
            splat(mask, x, y)
            x += d[0]
            y += step
        return
    x, y = a
    while x <= b[0] + 1.2e-38:
        splat(mask, x, y)
        x += d[0]
        y += d[1]


def dot(mask, cx, cy, r=2):
    rows = range(max(-cy, -r), min(SIZE - 1 - cy, r) + 1)
    for dy in rows:
        offset = np.float32(abs(dy)) - np.float32(0.5)
        h = int(np.sqrt(np.float32(r * r) - offset * offset) + np.float32(0.5))
        first, last = max(-cx, -h), min(SIZE - 1 - cx, h)
        for dx in range(first, last + 1):
            if dy in (rows[0], rows[-1]) or dx in (first, last):
                c = r - float(np.sqrt(np.float32(dx * dx + dy * dy))) + 1
                coverage = 255 if c > 1 else 0 if c < 0 else int(255 * c)
            else:
                coverage = 255
            add(mask, cx + dx, cy + dy, coverage)


def main():
    mask = np.zeros((SIZE, SIZE), dtype=np.uint8)
    pen = (3.0, 45.0)
    for text in sys.stdin:
        fields = text.split()
        if not fields:
            continue
        if fields[0] == "N":
            sys.stdout.write(mask.tobytes().hex() + "\n")
            mask = np.zeros((SIZE, SIZE), dtype=np.uint8)
            pen = (3.0, 45.0)
        elif fields[0] == "L":
            point = (float(fields[1]), float(fields[2]))
            if abs(pen[0] - point[0]) >= 1e-20 or abs(pen[1] - point[1]) >= 1e-20:
                line(mask, pen, point)
                pen = point
        elif fields[0] == "D":
            dot(mask, int(fields[1]), int(fields[2]))


main()
