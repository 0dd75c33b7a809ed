/*
 * Measures and walks laid-out paragraphs, turns size attributes into pixels and paints the frames
 * and fill of an STML box. A paragraph is first laid out with MTextLayout::LayoutParagraph;
 * NextParagraphBox then reads that layout's source and advances its pen, so each call consumes one
 * character or inline item. Sizes are parsed once into an MSTMLSize (a number, a percentage or a
 * metric index) and resolved later through the drawer, whose scale and metrics decide the pixels.
 * PaintSTMLBox draws the nested frames, then a mirrored gradient fill.
 */
#include "graphics/MSTMLBoxes.h"

#include <algorithm>

#include "graphics/MBitmapLayout.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"
#include "io/MXMLItem.h"

namespace {

// The position of a name is the metric index passed to MDrawer::GetMetric, so reordering this list
// changes what every name resolves to.
constexpr const char* kMetricNames[] = {
    "xspaceinmcontent",   "yspaceinmcontent",   "xborderinmcontent",  "yborderinmcontent",
    "deflayoutspace",     "defgridlayoutspace", "scrollerlayoutspace", "labelspace",
    "defaultlistboxitemheight", "listboxitemcheckboxsize", "defaulttreeitemheight", "treeitemcheckboxsize",
    "tabsetleftsize",     "tabsetrightsize",    "tabsetoverlapsize",  "menubarleftsize",
    "menubarrightsize",   "menubaroverlapsize", "maxstdiconsizex",    "maxstdiconsizey",
    "maxstdbitmapsizex",  "maxstdbitmapsizey",  "hsplittersize",      "vsplittersize",
    "windowbordersizex",  "windowbordersizey",
};

// The drawer's colour 0 with red, green and blue inverted on request; alpha is left unchanged.
MColor TextColor(MDrawer& drawer, bool invert)
{
    MColor color = drawer.GetColor(0);
    if (invert) {
        color.red = uint8_t(255 - color.red);
        color.green = uint8_t(255 - color.green);
        color.blue = uint8_t(255 - color.blue);
    }
    return color;
}

}  // namespace

MColor MakeSTMLGradientPartner(const MColor& color)
{
    // For (200, 100, 50): m = 200, t = 184, giving (184, 92, 46). For black, m = 0 and t = 16,
    // giving grey (16, 16, 16). A channel never exceeds m, so c * t / m stays at or below t, and t
    // is at most 255.
    const int32_t m = std::max({color.red, color.green, color.blue});
    const int32_t t = m >= 128 ? std::max(m - 16, 0) : std::min(m + 16, 255);
    if (m == 0)
        return MColor(uint8_t(t), uint8_t(t), uint8_t(t), color.alpha);
    return MColor(uint8_t(color.red * t / m), uint8_t(color.green * t / m), uint8_t(color.blue * t / m), color.alpha);
}

// --- Paragraphs ----------------------------------------------------------------

uint32_t MakeImageId(const MString& text)
{
    // Texts shorter than four characters leave the high bytes zero; "ab" gives 0x6261.
    uint32_t id = 0;
    for (int32_t i = 0; i < std::min(text.GetLength(), 4); ++i)
        id |= uint32_t(text[i] & 0xFF) << (8 * i);
    return id;
}

int32_t MeasureParagraphHeight(MTextSource& paragraph, uint8_t flags, int32_t width, int32_t* widest)
{
    MTextLayout layout;
    // The rectangle is inclusive, hence width - 1; the height is close to the int32 maximum so
    // every line fits and totalHeight counts them all.
    layout.LayoutParagraph({0, 0, width - 1, 0x7FFFFFFE}, paragraph, flags);
    if (widest)
        *widest = layout.widestLine;
    return layout.totalHeight;
}

int32_t MeasureParagraphWidth(MTextSource& paragraph, uint8_t flags)
{
    if (flags & kTextSingleLine) {
        MTextLayout layout;
        // A nearly unbounded box, so the single line is never cut short before its width is
        // measured.
        layout.LayoutParagraph({0, 0, 0x7FFFFFFD, 0x7FFFFFFD}, paragraph, flags);
        return layout.widestLine;
    }
    return GetWidestParagraphWord(paragraph);
}

bool NextParagraphBox(MTextLayout& layout, MSTMLGlyphBox& box)
{
    if (layout.currentLine >= layout.lineCount)
        return false;
    MTextItem item;
    for (;;) {
        // Each read uses up one of the current line's items, including the skipped control
        // characters (other than tab) and characters without a font.
        while (layout.remaining > 0 && layout.source->Read(item)) {
            --layout.remaining;
            if (item.isObject) {
                box.kind = MSTMLGlyphBox::kInlineItem;
                box.mask = nullptr;
                box.box = {layout.penX, layout.penY, layout.penX + item.size.x - 1,
                           layout.penY + layout.lineHeight - 1};
                layout.penX += item.size.x + layout.glyphSpacing;
                return true;
            }
            const char16_t c = item.character;
            if ((c < 32 && c != 9) || !item.font)
                continue;
            const MGlyph& glyph = item.font->GetGlyph(c);
            box.kind = MSTMLGlyphBox::kCharacter;
            box.character = c;
            box.mask = glyph.mask;
            if (glyph.mask) {
                box.glyphX = glyph.left + layout.penX;
                // Puts the font's baseline on the line's baseline, so glyphs of different fonts on
                // one line line up.
                box.glyphY = glyph.top + layout.penY - item.font->GetAscent() + layout.lineAscent;
            }
            int32_t advance = glyph.advanceX;
            // Spreads the justification remainder over the line's spaces. A remainder of 7 over 3
            // spaces gives 2, then 5 / 2 = 2, then the last 3.
            if (c < 33 && layout.spaces >= 1) {
                const int32_t share = layout.justificationRemainder / layout.spaces;
                advance += share;
                layout.justificationRemainder -= share;
                --layout.spaces;
            }
            box.box = {layout.penX, layout.penY, layout.penX + advance - 1, layout.penY + layout.lineHeight - 1};
            layout.penX += advance + layout.glyphSpacing;
            layout.penY += glyph.advanceY;
            return true;
        }
        // The line is used up: the next one, unless it starts below the box.
        if (layout.nextLineTop > layout.rect.y2)
            return false;
        // NextLine must run before the count is raised; once the count reaches lineCount the
        // paragraph is finished.
        layout.NextLine();
        if (++layout.currentLine >= layout.lineCount)
            return false;
    }
}

// --- Sizes -----------------------------------------------------------------------

int32_t MetricFromName(const MString& name)
{
    // A linear search that ignores case; an unknown name gives 0, the same index as the first
    // name.
    for (int32_t i = 0; i < int32_t(std::size(kMetricNames)); ++i)
        if (MString::CompareNoCase(name, MString(kMetricNames[i])) == 0)
            return i;
    return 0;
}

MSTMLSize ParseSTMLSize(const MString& text)
{
    MSTMLSize size;
    if (text.IsEmpty())
        return size;
    // Only text starting with a digit is a number, so "-5" is looked up as a metric name. A '%'
    // anywhere in the text makes the value a percentage, as in "50%".
    if (text[0] >= u'0' && text[0] <= u'9') {
        size.value = int32_t(std::clamp<int64_t>(text.ToInteger(10), INT32_MIN, INT32_MAX));
        size.kind = text.FindChar(u'%') >= 0 ? MSTMLSize::kPercent : MSTMLSize::kAbsolute;
    } else {
        size.kind = MSTMLSize::kMetric;
        size.metric = MetricFromName(text);
    }
    return size;
}

int32_t ResolveSTMLSize(const MSTMLSize& size, MDrawer& drawer, bool vertical)
{
    if (size.kind == MSTMLSize::kMetric)
        return drawer.GetMetric(size.metric);
    return vertical ? drawer.ScaleY(size.value) : drawer.ScaleX(size.value);
}

int32_t ResolveSTMLSizeWithin(const MSTMLSize& size, MDrawer& drawer, int32_t available, bool vertical)
{
    if (size.kind == MSTMLSize::kPercent)
        return int32_t(std::clamp<int64_t>(int64_t(size.value) * available / 100, INT32_MIN, INT32_MAX));
    return std::min(ResolveSTMLSize(size, drawer, vertical), available);
}

int32_t ResolveSTMLSizeClamped(const MSTMLSize& size, MDrawer& drawer, int32_t minimum, int32_t available,
                               bool vertical)
{
    // When minimum exceeds available, minimum wins.
    return std::max(ResolveSTMLSizeWithin(size, drawer, available, vertical), minimum);
}

// --- Boxes -------------------------------------------------------------------------

void ParseSTMLBoxAttributes(MSTMLBoxAttributes& box, const MList<MAttribute>& attributes)
{
    for (int32_t i = 0; i < attributes.GetCount(); ++i) {
        const MAttribute& attribute = *attributes[i];
        // Names ignore case, and a repeated attribute overrides the earlier one. "invert" is
        // decimal and "fillalpha" is hexadecimal ("80" is 128).
        if (MString::CompareNoCase(attribute.name, MString("invert")) == 0)
            box.invert = attribute.value.ToInteger(10) != 0;
        else if (MString::CompareNoCase(attribute.name, MString("fillalpha")) == 0)
            box.fillAlpha = uint8_t(attribute.value.ToInteger(16));
        else if (MString::CompareNoCase(attribute.name, MString("fill")) == 0)
            MColor::FromHexText(box.fill, attribute.value);
    }
}

bool PaintSTMLBox(const MSTMLBoxAttributes& box, MDrawer& drawer, MVector2DT<int> topLeft,
                  MVector2DT<int> bottomRight, bool invert, int32_t frameCount, uint8_t frameAlpha)
{
    MColor color;
    bool result = invert;
    if (box.invert) {
        color = TextColor(drawer, invert);
        // Scales the alpha so that 255 stays 255 and 0 stays 0.
        color.alpha = uint8_t((color.alpha * 255 + 255) / 256);
        // A solid block in the text colour flips the inversion of the contents drawn on it.
        result = !invert;
    } else {
        if (frameCount > 0) {
            MColor frame = TextColor(drawer, invert);
            // For alpha 255 and frameAlpha 128 this gives 128.
            frame.alpha = uint8_t(((frame.alpha + 1) * frameAlpha) / 256);
            // Each frame is one pixel inside the previous one, and the fill goes inside the last
            // frame.
            for (int32_t i = 0; i < frameCount; ++i) {
                drawer.Rectangle({topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, frame, MColorOp::Alphablend);
                topLeft = {topLeft.x + 1, topLeft.y + 1};
                bottomRight = {bottomRight.x - 1, bottomRight.y - 1};
            }
        }
        // fillAlpha takes precedence over fill.
        if (box.fillAlpha != 0) {
            color = TextColor(drawer, invert);
            color.alpha = uint8_t(((color.alpha + 1) * box.fillAlpha) / 256);
        } else if (box.fill.alpha != 0) {
            color = box.fill;
            if (invert)
                MColor::MakeContrasting(color);
            // An explicit fill colour means the contents are drawn without inversion.
            result = false;
        } else {
            // With no fill, any frames stay drawn and the inversion passes through unchanged.
            return invert;
        }
    }
    FillRectangleGradientMirrored(drawer, {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, color,
                                  MakeSTMLGradientPartner(color), 2, MColorOp::Alphablend);
    return result;
}
