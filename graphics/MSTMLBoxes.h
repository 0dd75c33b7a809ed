#pragma once

// The small operations with which STML items size, measure and paint
// themselves: paragraph measuring and the glyph boxes of a laid-out
// paragraph (over MTextLayout), size attributes, image ids, and the boxes'
// fills and frames. The paragraph's runs reach the layout through an
// MTextSource.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MList.h"
#include "core/MString.h"
#include "graphics/MColor.h"

class MAlphaMask;
class MDrawer;
struct MAttribute;
struct MTextLayout;
class MTextSource;

// --- Paragraphs ----------------------------------------------------------------

// One character or inline item of a laid-out paragraph, in reading order.
struct MSTMLGlyphBox {
    enum : int32_t {
        kCharacter = 0,
        kInlineItem = 1,
    };
    int32_t kind = kCharacter;
    char16_t character = 0;  // the character a kCharacter box shows
    int32_t glyphX = 0;  // where the character's coverage mask is drawn
    int32_t glyphY = 0;
    const MAlphaMask* mask = nullptr;  // owned by the font's glyph cache; null without pixels
    MRectT<int> box;                   // the cell the character or item occupies
};

// The first four characters' low bytes, the first in the lowest byte.
uint32_t MakeImageId(const MString& text);
// The height of the paragraph laid out in the width, and its widest line.
int32_t MeasureParagraphHeight(MTextSource& paragraph, uint8_t flags, int32_t width, int32_t* widest);
// Single line: the line's width; otherwise the widest unbreakable piece.
int32_t MeasureParagraphWidth(MTextSource& paragraph, uint8_t flags);
// The next character or item of a paragraph laid out with
// MTextLayout::LayoutParagraph;
// false when the paragraph is finished (or its next line lies below the box).
bool NextParagraphBox(MTextLayout& layout, MSTMLGlyphBox& box);

// --- Sizes -----------------------------------------------------------------------

struct MSTMLSize {
    enum : int32_t {
        kAbsolute = 0,
        kPercent = 1,
        kMetric = 2,
    };
    int32_t kind = kAbsolute;
    int32_t value = 0;
    int32_t metric = 0;  // MetricFromName
};

// The index 0 to 25 of a style metric name ("xspaceinmcontent" ...
// "windowbordersizey"), ignoring case; 0 for a name it does not know.
int32_t MetricFromName(const MString& name);
MSTMLSize ParseSTMLSize(const MString& text);
// Pixels through the drawer: its metric, or the value scaled by its zoom.
int32_t ResolveSTMLSize(const MSTMLSize& size, MDrawer& drawer, bool vertical);
// A percentage of the available pixels; any other size at most those.
int32_t ResolveSTMLSizeWithin(const MSTMLSize& size, MDrawer& drawer, int32_t available, bool vertical);
int32_t ResolveSTMLSizeClamped(const MSTMLSize& size, MDrawer& drawer, int32_t minimum, int32_t available,
                               bool vertical);

// --- Boxes -------------------------------------------------------------------------

// The box attributes of an STML item.
struct MSTMLBoxAttributes {
    bool invert = false;    // "invert": a solid block of the text colour
    uint8_t fillAlpha = 0;  // "fillalpha": a fill in the text colour; 0 none
    MColor fill;            // "fill": a fill colour; alpha 0 none
};

// Sets the box attributes from a tag's attributes; others are left alone.
void ParseSTMLBoxAttributes(MSTMLBoxAttributes& box, const MList<MAttribute>& attributes);
// The middle colour of a box's fill: the brightest channel m moves 16
// towards the middle grey (t), each channel scaled by t / m; all t for black.
MColor MakeSTMLGradientPartner(const MColor& color);
// Paints the frames and the fill of a box (corners inclusive) and tells
// whether the item's contents are drawn inverted.
bool PaintSTMLBox(const MSTMLBoxAttributes& box, MDrawer& drawer, MVector2DT<int> topLeft,
                  MVector2DT<int> bottomRight, bool invert, int32_t frameCount, uint8_t frameAlpha);
