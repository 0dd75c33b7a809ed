#!/usr/bin/python3
"""Makes the image-file test data and its expected pixels.

TGA files come from Pillow, and Pillow's reading of them gives their expected
pixels. PNG files are written by the small encoder below (every colour type and bit
depth, Adam7 interlacing, tRNS chunks); the expected RGBA pixels of each
(<name>.rgba, width x height x 4 bytes) come from an independent decoder,
Pillow. JPEG files come from cjpeg and their expected pixels from djpeg
(<name>.ppm or .pgm). Run from this folder with the system interpreter (Debian python3-pil):
/usr/bin/python3 make-images.py
"""
import random
import struct
import subprocess
import zlib

from PIL import Image

WIDTH, HEIGHT = 13, 11
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
    """Samples of one row (already flattened channels) into bytes."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def encode_png(pixels, color_type, depth, interlace, plte=None, trns=None):
    channels = CHANNELS[color_type]
    raw = bytearray()
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, WIDTH, dx))
        for y in range(y0, HEIGHT, dy):
            if not xs:
                continue
            samples = [v for x in xs for v in pixels[y][x]]
            raw.append(0)  # filter type None
            raw += pack_row(samples, depth)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, depth, color_type, 0, 0, 1 if interlace else 0))
    if plte is not None:
        out += chunk(b"PLTE", bytes(v for entry in plte for v in entry))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    out += chunk(b"IEND", b"")
    return out


def make_pixels(rng, channels, maximum):
    return [[tuple(rng.randint(0, maximum) for _ in range(channels)) for _ in range(WIDTH)] for _ in range(HEIGHT)]


def expected_rgba(path, color_type, depth, pixels, key):
    image = Image.open(path)
    image.load()
    if color_type == 2 and depth == 16 and key is not None:
        # Pillow drops a 16-bit colour key; the pixels equal to it in all
        # 16 bits are the transparent ones.
        rgba = bytearray(image.convert("RGB").tobytes())
        out = bytearray()
        for i, pixel in enumerate(p for row in pixels for p in row):
            out += rgba[3 * i:3 * i + 3] + bytes([0 if pixel == key else 255])
        return bytes(out)
    if color_type == 0 and depth == 16:
        # Pillow keeps all 16 bits of grey (and clips them when converting);
        # the reader keeps the high byte, and the tRNS grey is transparent.
        key = image.info.get("transparency")
        return bytes(b for v in image.getdata() for b in (v >> 8, v >> 8, v >> 8, 0 if v == key else 255))
    return image.convert("RGBA").tobytes()


def png_cases():
    rng = random.Random(23)
    cases = []
    for interlace in (False, True):
        suffix = "i" if interlace else ""
        for depth in (1, 2, 4, 8, 16):
            cases.append((f"grey{depth}{suffix}", 0, depth, interlace, None))
        for depth in (8, 16):
            cases.append((f"rgb{depth}{suffix}", 2, depth, interlace, None))
            cases.append((f"greyalpha{depth}{suffix}", 4, depth, interlace, None))
            cases.append((f"rgba{depth}{suffix}", 6, depth, interlace, None))
        for depth in (1, 2, 4, 8):
            cases.append((f"palette{depth}{suffix}", 3, depth, interlace, None))
    cases.append(("grey8trns", 0, 8, False, "trns"))
    cases.append(("grey16trns", 0, 16, False, "trns"))
    cases.append(("rgb8trns", 2, 8, False, "trns"))
    cases.append(("rgb16trns", 2, 16, True, "trns"))
    cases.append(("palette8trns3", 3, 8, False, "trns"))
    cases.append(("palette2trns3", 3, 2, True, "trns"))

    for name, color_type, depth, interlace, trns_kind in cases:
        channels = CHANNELS[color_type]
        maximum = (1 << depth) - 1
        plte = trns = key = None
        if color_type == 3:
            count = min(1 << depth, 200)
            plte = [(rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255)) for _ in range(count)]
            maximum = count - 1
        pixels = make_pixels(rng, channels, maximum)
        if trns_kind:
            if color_type == 3:
                trns = bytes([0, 128, 200])
            else:
                key = pixels[1][2]
                pixels[5][7] = key
                trns = b"".join(struct.pack(">H", v) for v in key)
        path = f"{name}.png"
        with open(path, "wb") as f:
            f.write(encode_png(pixels, color_type, depth, interlace, plte, trns))
        with open(f"{name}.rgba", "wb") as f:
            f.write(expected_rgba(path, color_type, depth, pixels, key))


def jpeg_cases():
    rng = random.Random(62)
    width, height = 37, 29
    # A smooth picture with some noise, so that every block carries detail.
    rgb = bytearray()
    for y in range(height):
        for x in range(width):
            rgb += bytes(((x * 7 + rng.randint(0, 20)) % 256, (y * 9 + rng.randint(0, 20)) % 256,
                          ((x + y) * 5 + rng.randint(0, 20)) % 256))
    with open("source.ppm", "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height) + bytes(rgb))
    grey = bytes(rgb[i] for i in range(0, len(rgb), 3))
    with open("source.pgm", "wb") as f:
        f.write(b"P5 %d %d 255\n" % (width, height) + grey)
    cases = [
        ("jpeg420", "source.ppm", ["-quality", "85"]),
        ("jpeg444", "source.ppm", ["-quality", "90", "-sample", "1x1"]),
        ("jpeg422progressive", "source.ppm", ["-quality", "75", "-sample", "2x1", "-progressive"]),
        ("jpegrestart", "source.ppm", ["-quality", "80", "-restart", "2"]),
        ("jpeggrey", "source.pgm", ["-quality", "85", "-grayscale"]),
    ]
    for name, source, options in cases:
        subprocess.run(["cjpeg", *options, "-outfile", f"{name}.jpg", source], check=True)
        extension = "pgm" if "grey" in name else "ppm"
        subprocess.run(["djpeg", "-pnm", "-outfile", f"{name}.{extension}", f"{name}.jpg"], check=True)
    # A CMYK file, which the reader refuses.
    Image.open("source.ppm").convert("CMYK").save("jpegcmyk.jpg", quality=80)
    import os
    os.remove("source.ppm")
    os.remove("source.pgm")


def tga_cases():
    """TGA files written by Pillow (raw and run-length), read back by it."""
    rng = random.Random(18)
    width, height = 23, 9
    pixels = []
    for y in range(height):
        x = 0
        while x < width:
            # Runs of equal pixels and single ones, so both packet kinds occur.
            run = rng.choice([1, 1, 2, 5, 140])
            colour = (rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255))
            pixels.extend([colour] * min(run, width - x))
            x += run
    rgba = Image.new("RGBA", (width, height))
    rgba.putdata(pixels)
    cases = [
        ("tga_rgba32", rgba, {}),
        ("tga_rgba32_rle", rgba, {"compression": "tga_rle"}),
        ("tga_rgb24_rle", rgba.convert("RGB"), {"compression": "tga_rle"}),
        ("tga_grey8_rle", rgba.convert("L"), {"compression": "tga_rle"}),
        ("tga_palette8", rgba.convert("RGB").quantize(37), {}),
        ("tga_palette8_rle", rgba.convert("RGB").quantize(37), {"compression": "tga_rle"}),
    ]
    for name, image, options in cases:
        image.save(f"{name}.tga", **options)
        with Image.open(f"{name}.tga") as read:
            with open(f"{name}.rgba", "wb") as f:
                f.write(read.convert("RGBA").tobytes())


if __name__ == "__main__":
    png_cases()
    jpeg_cases()
    tga_cases()
