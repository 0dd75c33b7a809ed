#!/usr/bin/python3
"""Makes the font tests' fonts of outsized glyphs from dejavu-sans-subset.ttf,
the DejaVu Sans subset the font fuzzer starts from (glyphs: space A g e-acute
bullet), with Debian's python3-fonttools:

outsized-outlines.ttf  'A' 15 em across (a damaged glyph), the bullet 6 em
                       wide (as wide as long ligatures and symbols), the
                       e-acute's accent reaching 5 em up (as tall as stacked
                       marks); 'g' as it was.
outsized-strike.ttf    the same outlines as the subset, with a one-bit strike
                       for 13 pixels per em: 'A' 200 x 200 pixels (15 em),
                       the bullet 78 x 8 (6 em), 'g' 7 x 10.
colour-strike.ttf      the same strike in colour (PNG images, opaque black).
outsized-bitmaps.bdf   the same strike's glyphs as a face of bitmaps alone,
                       and an e-acute whose 7 x 10 bitmap is missing (a
                       damaged glyph: FreeType gives its size and no bytes).
short-strike.ttf       a strike for 13 pixels per em whose 'A' and 'g' say
                       9 x 10 and 7 x 10 and hold 0 and 2 of their rows, so
                       that FreeType draws their outlines instead: 'A' as in
                       the subset, 'g' 15 em tall (a damaged glyph); the
                       bullet's bitmap whole (78 x 8).

Beside them: font-face-huge-glyph.ttf, a damaged face the font fuzzer found
(its 'A' asked for a mask of 20,059 x 18,358 pixels at 13 pixels an em).
short-strike.ttf is made like another find of it, whose 'g' read as 3 x 83
pixels from the strike's metrics and was drawn from its outline, 143 x 304.

It rewrites the five files wherever it is run from.
"""
import io
import os
import struct
import zlib

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "dejavu-sans-subset.ttf")


def transformed(font, name, scale_x, scale_y, to_x=None, to_y=None):
    """Scales a simple glyph about its box's lower left corner, then moves
    that corner to (to_x, to_y) when given."""
    glyf = font["glyf"]
    glyph = glyf[name]
    coordinates = glyph.coordinates
    x0, y0 = glyph.xMin, glyph.yMin
    for i, (x, y) in enumerate(coordinates):
        nx = (x - x0) * scale_x + (x0 if to_x is None else to_x)
        ny = (y - y0) * scale_y + (y0 if to_y is None else to_y)
        coordinates[i] = (round(nx), round(ny))
    glyph.recalcBounds(glyf)
    return glyph


def outsized_outlines():
    font = TTFont(SEED, recalcTimestamp=False)
    em = font["head"].unitsPerEm
    a = transformed(font, "A", 22, 20, -15000, -15000)
    font["hmtx"]["A"] = (font["hmtx"]["A"][0], a.xMin)
    bullet = transformed(font, "bullet", 6 * em / 594, 1, 100)
    font["hmtx"]["bullet"] = (bullet.xMax + 100, bullet.xMin)
    # The accent of e-acute (a component of it) stretched up to 5 em.
    transformed(font, "glyph00005", 1, (5 * em - 1262) / (1638 - 1262))
    font["glyf"]["eacute"].recalcBounds(font["glyf"])
    font.save(os.path.join(HERE, "outsized-outlines.ttf"))


def strike_glyph(name, width, height, rows_held=None):
    """A one-bit glyph of the metrics' size, all ink; only its first
    rows_held rows are stored when given."""
    row_bytes = (width + 7) // 8
    rows = "".join('<row value="%s"/>' % ("ff" * row_bytes) for _ in range(height if rows_held is None else rows_held))
    return f"""
    <ebdt_bitmap_format_1 name="{name}">
      {small_metrics(width, height)}
      <rowimagedata bitDepth="1" width="{width}" height="{height}">{rows}</rowimagedata>
    </ebdt_bitmap_format_1>"""


def png(width, height):
    """An opaque black PNG image."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    pixels = b"".join(b"\0" + b"\0\0\0\xff" * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels)) + chunk(b"IEND", b"")


def colour_glyph(name, width, height):
    return f"""
    <cbdt_bitmap_format_17 name="{name}">
      {small_metrics(width, height)}
      <rawimagedata>{png(width, height).hex()}</rawimagedata>
    </cbdt_bitmap_format_17>"""


def small_metrics(width, height):
    return f"""<SmallGlyphMetrics>
        <height value="{height}"/><width value="{width}"/>
        <BearingX value="0"/><BearingY value="{min(height, 127)}"/><Advance value="{min(width + 1, 255)}"/>
      </SmallGlyphMetrics>"""


def line_metrics(direction):
    values = dict(ascender=12, descender=-3, widthMax=200, caretSlopeNumerator=1, caretSlopeDenominator=0,
                  caretOffset=0, minOriginSB=0, minAdvanceSB=0, maxBeforeBL=12, minAfterBL=-3, pad1=0, pad2=0)
    fields = "".join(f'<{key} value="{value}"/>' for key, value in values.items())
    return f'<sbitLineMetrics direction="{direction}">{fields}</sbitLineMetrics>'


def add_strike(font, glyphs, colour=False):
    """A strike for 13 pixels per em of the glyphs (strike_glyph's or, in
    colour, colour_glyph's arguments)."""
    order = font.getGlyphOrder()
    ids = sorted(order.index(glyph[0]) for glyph in glyphs)
    locations = "".join(f'<glyphLoc name="{order[i]}"/>' for i in ids)
    location, data, version = ("CBLC", "CBDT", "3.0") if colour else ("EBLC", "EBDT", "2.0")
    images = "".join((colour_glyph if colour else strike_glyph)(*glyph) for glyph in glyphs)
    ttx = f"""<?xml version="1.0" encoding="UTF-8"?>
<ttFont sfntVersion="\\x00\\x01\\x00\\x00">
  <{location}>
    <header version="{version}"/>
    <strike index="0">
      <bitmapSizeTable>
        {line_metrics("hori")}{line_metrics("vert")}
        <colorRef value="0"/><startGlyphIndex value="{ids[0]}"/><endGlyphIndex value="{ids[-1]}"/>
        <ppemX value="13"/><ppemY value="13"/><bitDepth value="{32 if colour else 1}"/><flags value="1"/>
      </bitmapSizeTable>
      <eblc_index_sub_table_1 imageFormat="{17 if colour else 1}" firstGlyphIndex="{ids[0]}" lastGlyphIndex="{ids[-1]}">
        {locations}
      </eblc_index_sub_table_1>
    </strike>
  </{location}>
  <{data}>
    <header version="{version}"/>
    <strikedata index="0">{images}
    </strikedata>
  </{data}>
</ttFont>
"""
    font.importXML(io.StringIO(ttx))


# The strike's glyphs of outsized-strike.ttf, as name, width and height.
STRIKE = [("A", 200, 200), ("g", 7, 10), ("bullet", 78, 8)]


def outsized_strike(colour=False):
    font = TTFont(SEED, recalcTimestamp=False)
    add_strike(font, STRIKE, colour)
    font.save(os.path.join(HERE, "colour-strike.ttf" if colour else "outsized-strike.ttf"))


def short_strike():
    font = TTFont(SEED, recalcTimestamp=False)
    g = transformed(font, "g", 1, 20, None, -30000)
    font["hmtx"]["g"] = (font["hmtx"]["g"][0], g.xMin)
    add_strike(font, [("A", 9, 10, 0), ("g", 7, 10, 2), ("bullet", 78, 8)])
    font.save(os.path.join(HERE, "short-strike.ttf"))


def outsized_bitmaps():
    def glyph(name, width, height, bitmap=True):
        rows = "".join("ff" * ((width + 7) // 8) + "\n" for _ in range(height))
        code = {"A": 65, "g": 103, "bullet": 0x2022, "eacute": 0xE9}[name]
        return (f"STARTCHAR {name}\nENCODING {code}\nSWIDTH {width * 1000 // 13} 0\nDWIDTH {width + 1} 0\n"
                f"BBX {width} {height} 0 0\n" + (f"BITMAP\n{rows}" if bitmap else "") + "ENDCHAR\n")
    glyphs = STRIKE + [("eacute", 7, 10, False)]
    with open(os.path.join(HERE, "outsized-bitmaps.bdf"), "w") as bdf:
        bdf.write("STARTFONT 2.1\nFONT -Kestrune-Outsized-Medium-R-Normal--13-130-72-72-C-80-ISO10646-1\n"
                  "SIZE 13 72 72\nFONTBOUNDINGBOX 200 200 0 -3\nSTARTPROPERTIES 6\nFAMILY_NAME \"Outsized\"\n"
                  'PIXEL_SIZE 13\nFONT_ASCENT 12\nFONT_DESCENT 3\nCHARSET_REGISTRY "ISO10646"\nCHARSET_ENCODING "1"\n'
                  f"ENDPROPERTIES\nCHARS {len(glyphs)}\n" + "".join(glyph(*g) for g in glyphs) + "ENDFONT\n")


outsized_outlines()
outsized_strike()
outsized_strike(colour=True)
short_strike()
outsized_bitmaps()
