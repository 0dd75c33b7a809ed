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

Beside them: font-face-huge-glyph.ttf, a damaged face the font fuzzer found
(its 'A' asked for a mask of 20,059 x 18,358 pixels at 13 pixels an em).

It rewrites both files wherever it is run from.
"""
import io
import os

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


def strike_glyph(name, width, height):
    row_bytes = (width + 7) // 8
    rows = "".join('<row value="%s"/>' % ("ff" * row_bytes) for _ in range(height))
    return f"""
    <ebdt_bitmap_format_1 name="{name}">
      <SmallGlyphMetrics>
        <height value="{height}"/><width value="{width}"/>
        <BearingX value="0"/><BearingY value="{min(height, 127)}"/><Advance value="{min(width + 1, 255)}"/>
      </SmallGlyphMetrics>
      <rowimagedata bitDepth="1" width="{width}" height="{height}">{rows}</rowimagedata>
    </ebdt_bitmap_format_1>"""


def line_metrics(direction):
    values = dict(ascender=12, descender=-3, widthMax=200, caretSlopeNumerator=1, caretSlopeDenominator=0,
                  caretOffset=0, minOriginSB=0, minAdvanceSB=0, maxBeforeBL=12, minAfterBL=-3, pad1=0, pad2=0)
    fields = "".join(f'<{key} value="{value}"/>' for key, value in values.items())
    return f'<sbitLineMetrics direction="{direction}">{fields}</sbitLineMetrics>'


def outsized_strike():
    font = TTFont(SEED, recalcTimestamp=False)
    glyphs = [("A", 200, 200), ("g", 7, 10), ("bullet", 78, 8)]
    order = font.getGlyphOrder()
    ids = sorted(order.index(name) for name, _, _ in glyphs)
    locations = "".join(f'<glyphLoc name="{order[i]}"/>' for i in ids)
    ttx = f"""<?xml version="1.0" encoding="UTF-8"?>
<ttFont sfntVersion="\\x00\\x01\\x00\\x00">
  <EBLC>
    <header version="2.0"/>
    <strike index="0">
      <bitmapSizeTable>
        {line_metrics("hori")}{line_metrics("vert")}
        <colorRef value="0"/><startGlyphIndex value="{ids[0]}"/><endGlyphIndex value="{ids[-1]}"/>
        <ppemX value="13"/><ppemY value="13"/><bitDepth value="1"/><flags value="1"/>
      </bitmapSizeTable>
      <eblc_index_sub_table_1 imageFormat="1" firstGlyphIndex="{ids[0]}" lastGlyphIndex="{ids[-1]}">
        {locations}
      </eblc_index_sub_table_1>
    </strike>
  </EBLC>
  <EBDT>
    <header version="2.0"/>
    <strikedata index="0">{"".join(strike_glyph(*glyph) for glyph in glyphs)}
    </strikedata>
  </EBDT>
</ttFont>
"""
    font.importXML(io.StringIO(ttx))
    font.save(os.path.join(HERE, "outsized-strike.ttf"))


outsized_outlines()
outsized_strike()
