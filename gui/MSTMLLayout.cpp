// Measuring, laying out and painting an STML tree. Sums of pixel counts are
// formed in 64 bits and held inside the 32-bit range, so no size attribute
// or rectangle can make them wrap.

#include <algorithm>
#include <cmath>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MBitmapLayout.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MHeldCoordinates.h"
#include "graphics/MTextFit.h"
#include "gui/MSTML.h"

namespace {

// ceil(length * 100 / percent) for a positive percent.
int64_t WidthForPercent(int64_t length, int32_t percent)
{
    // Gives the total width whose share at percent is at least length. For example, length 31 at
    // 40 % gives (3100+39)/40 = 78, and 40 % of 78 is 31.2.
    return (length * 100 + percent - 1) / percent;
}

// Alpha is left as it is; only red, green and blue flip, so 255 becomes 0.
MColor InvertedRGB(MColor color, bool invert)
{
    if (invert) {
        color.red = uint8_t(255 - color.red);
        color.green = uint8_t(255 - color.green);
        color.blue = uint8_t(255 - color.blue);
    }
    return color;
}

int32_t LineHeightOf(const MFont* font)
{
    // A missing font counts as a line height of 0.
    return font ? font->GetLineHeight() : 0;
}

MFont* RunFont(MSTMLContext& context, const MSTMLRun& run)
{
    // A run font of -1 falls back to the context's default font.
    return context.drawer->GetFont(run.font == -1 ? context.defaultFont : run.font);
}

uint8_t ParagraphFlags(uint8_t format)
{
    // The text layout receives only the alignment and single-line bits of the format.
    return format & (MSTMLParagraph::kAlignMask | MSTMLParagraph::kSingleLine);
}

// A size that is set: a metric, or a value other than 0.
bool IsSet(const MSTMLSize& size)
{
    return size.kind == MSTMLSize::kMetric || size.value != 0;
}

}  // namespace

// --- The base: an item of no size that paints nothing ----------------------------

int32_t MSTMLItem::Layout(MSTMLContext&, int32_t, int32_t) { return 0; }
int32_t MSTMLItem::GetHeightForWidth(MSTMLContext&, int32_t, int32_t* usedWidth)
{
    // The base item reports no used width, so a container's widest-child maximum ignores it.
    if (usedWidth)
        *usedWidth = 0;
    return 0;
}
int32_t MSTMLItem::GetMinimalWidth(MSTMLContext&) { return 0; }
int32_t MSTMLItem::GetUnwrappedHeight(MSTMLContext&) { return 0; }
void MSTMLItem::Paint(MSTMLContext&, MVector2DT<int>, MVector2DT<int>, bool) {}
bool MSTMLItem::IsWrapping() const { return false; }

// --- Containers ------------------------------------------------------------------

int32_t MSTMLContainer::Layout(MSTMLContext& context, int32_t width, int32_t height)
{
    // Each item is offered only the height the earlier items left. The result is capped at the
    // given height even when items return more: with height 100 and items of 60 and 70, the second
    // is offered 40, and layoutHeight becomes 100.
    int64_t sum = 0;
    for (MSTMLItem* item : items)
        if (item)
            sum += item->Layout(context, width, Held(int64_t(height) - sum));
    layoutHeight = Held(std::min<int64_t>(height, sum));
    return layoutHeight;
}

int32_t MSTMLContainer::GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth)
{
    int64_t sum = 0;
    int32_t widest = 0;
    for (MSTMLItem* item : items) {
        if (!item)
            continue;
        int32_t used = 0;
        // Heights add up, while the reported used width is the widest child's.
        sum += item->GetHeightForWidth(context, width, &used);
        widest = std::max(widest, used);
    }
    if (usedWidth)
        *usedWidth = widest;
    return Held(sum);
}

int32_t MSTMLContainer::GetMinimalWidth(MSTMLContext& context)
{
    int32_t widest = 0;
    // The minimal width is the largest of the children's minima.
    for (MSTMLItem* item : items)
        if (item)
            widest = std::max(widest, item->GetMinimalWidth(context));
    return widest;
}

int32_t MSTMLContainer::GetUnwrappedHeight(MSTMLContext& context)
{
    int64_t sum = 0;
    for (MSTMLItem* item : items)
        if (item)
            sum += item->GetUnwrappedHeight(context);
    return Held(sum);
}

void MSTMLContainer::Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                           bool inverted)
{
    // The returned flag says whether the contents inside the box paint inverted; plain containers
    // have no border.
    const bool contents = PaintSTMLBox(box, *context.drawer, topLeft, bottomRight, inverted, 0, 0);
    PaintItems(context, topLeft, bottomRight, contents);
}

void MSTMLContainer::PaintItems(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                                bool inverted)
{
    // Children are stacked by the layoutHeight each stored at the last Layout. The loop stops once
    // y passes the bottom edge. A null item takes no space.
    int64_t y = topLeft.y;
    for (MSTMLItem* item : items) {
        if (y > bottomRight.y)
            break;  // nothing further shows in the rectangle
        if (!item)
            continue;
        const int64_t next = y + item->layoutHeight;
        // Each child's bottom is next - 1 because rectangle corners are inclusive.
        item->Paint(context, {topLeft.x, int32_t(y)}, {bottomRight.x, Held(next - 1)}, inverted);
        y = next;
    }
}

bool MSTMLContainer::IsWrapping() const
{
    return std::any_of(items.begin(), items.end(), [](const MSTMLItem* item) { return item && item->IsWrapping(); });
}

// --- Cells -----------------------------------------------------------------------

int32_t MSTMLTableCell::Layout(MSTMLContext& context, int32_t width, int32_t height)
{
    // The frame is counted on both sides. For example, width 100 with a frame of 3 lays the items
    // out in 94.
    const int64_t frame = 2 * int64_t(GetFrame());
    const int32_t inner = MSTMLContainer::Layout(context, Held(width - frame), Held(height - frame));
    layoutHeight = Held(inner + frame);
    return layoutHeight;
}

int32_t MSTMLTableCell::GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth)
{
    const int64_t frame = 2 * int64_t(GetFrame());
    int32_t used = 0;
    const int32_t inner = MSTMLContainer::GetHeightForWidth(context, Held(width - frame), &used);
    if (usedWidth)
        *usedWidth = Held(used + frame);
    return Held(inner + frame);
}

int32_t MSTMLTableCell::GetMinimalWidth(MSTMLContext& context)
{
    int64_t minimal = MSTMLContainer::GetMinimalWidth(context);
    // A percent width cannot count towards the minimum because it depends on the row's width; a
    // fixed width raises the minimum.
    if (width.kind != MSTMLSize::kPercent)
        minimal = std::max<int64_t>(minimal, ResolveSTMLSize(width, *context.drawer, false));
    return Held(minimal + 2 * int64_t(GetFrame()));
}

int32_t MSTMLTableCell::GetUnwrappedHeight(MSTMLContext& context)
{
    return Held(MSTMLContainer::GetUnwrappedHeight(context) + 2 * int64_t(GetFrame()));
}

void MSTMLTableCell::Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                           bool inverted)
{
    const bool contents = PaintSTMLBox(box, *context.drawer, topLeft, bottomRight, inverted, border, borderAlpha);
    const int64_t f = GetFrame(), h = layoutHeight;
    const int64_t y1 = topLeft.y, y2 = bottomRight.y;
    int64_t top = y1 + f, bottom = y2 - f;
    if (verticalAlignment == MVerticalObjectLayout::Center) {
        // Centres the content, whose height is h - 2f, within the inner area. For example, y1=0,
        // y2=99, f=2, h=40 gives (0+99+4-40+2)/2 = 32, and bottom = 67: 36 rows centred in rows 2
        // to 97. Content taller than the area keeps top at y1+f.
        const int64_t centred = (y1 + y2 + 2 * f - h + 2) / 2;
        if (centred > y1 + f) {
            top = centred;
            bottom = centred + h - 2 * f - 1;
        }
    } else if (verticalAlignment == MVerticalObjectLayout::Bottom) {
        // Bottom alignment keeps bottom at y2-f. With y2=99, f=2 and h=40, top = 62.
        top = std::max(y1 + f, y2 + f - h + 1);
    }
    PaintItems(context, {Held(topLeft.x + f), Held(top)}, {Held(bottomRight.x - f), Held(bottom)}, contents);
}

// --- Rows ------------------------------------------------------------------------

int32_t MSTMLTableRow::GetSpacing() const
{
    // There are count - 1 gaps, so 3 cells with spacing 4 use 8.
    return cells.IsEmpty() ? 0 : Held(int64_t(cellSpacing) * (cells.GetCount() - 1));
}

int64_t MSTMLTableRow::ComputeFixedWidths(MSTMLContext& context)
{
    int64_t fixed = 0;
    int32_t percentSum = 0, freeCells = 0;
    for (MSTMLTableCell* cell : cells) {
        const int64_t frame = 2 * int64_t(cell->GetFrame());
        // Autosize cells take the width they use when unbounded, and fixed cells take their
        // resolved width; each adds its frame, and both count towards fixed. Percent cells are
        // left for ComputeCellWidths.
        if (cell->autosize) {
            int32_t used = 0;
            cell->GetHeightForWidth(context, kSTMLUnbounded, &used);
            cell->computedWidth = Held(used + frame);
        } else if (cell->width.kind == MSTMLSize::kPercent) {
            if (cell->width.value == 0)
                ++freeCells;
            else
                percentSum = Held(int64_t(percentSum) + cell->width.value);
            continue;
        } else {
            cell->computedWidth = Held(ResolveSTMLSize(cell->width, *context.drawer, false) + frame);
        }
        fixed += cell->computedWidth;
    }
    // Cells without a width share what the others leave of 100 %, once.
    int64_t left = std::max<int64_t>(100 - int64_t(percentSum), 0);
    for (MSTMLTableCell* cell : cells) {
        if (freeCells == 0)
            break;
        if (cell->IsPercentCell() && cell->width.value == 0) {
            // The value is divided before freeCells is decremented, and the remainder carries
            // forward, so the shares add up exactly. For example, 100 left over 3 cells gives 33,
            // 33, 34. Writing into width.value means those cells are no longer zero, so the share
            // is made only on the first call.
            const int64_t share = left / freeCells--;
            cell->width.value = int32_t(share);
            left -= share;
        }
    }
    return fixed;
}

void MSTMLTableRow::ComputeCellWidths(MSTMLContext& context, int32_t available)
{
    const int64_t rest = int64_t(available) - ComputeFixedWidths(context);
    for (MSTMLTableCell* cell : cells)
        if (cell->IsPercentCell())
            cell->computedWidth = Held(int64_t(cell->width.value) * rest / 100);
}

int32_t MSTMLTableRow::GetFixedHeight(MSTMLContext& context) const
{
    // A metric or a non-zero pixel height is fixed. -1 means none (a percent or unset height), so
    // callers test for >= 0.
    if (rowHeight.kind == MSTMLSize::kMetric)
        return context.drawer->GetMetric(rowHeight.metric);
    if (rowHeight.value != 0 && rowHeight.kind != MSTMLSize::kPercent)
        return context.drawer->ScaleY(rowHeight.value);
    return -1;
}

int32_t MSTMLTableRow::Layout(MSTMLContext& context, int32_t width, int32_t height)
{
    const int64_t frame = 2 * int64_t(GetFrame());
    // Widths are computed from the inner width without the gaps. Every cell is offered the full
    // inner height, and the row takes the tallest cell plus its frame.
    ComputeCellWidths(context, Held(width - frame - GetSpacing()));
    int64_t tallest = 0;
    for (MSTMLTableCell* cell : cells)
        tallest = std::max<int64_t>(tallest, cell->Layout(context, cell->computedWidth, Held(height - frame)));
    int64_t result = tallest + frame;
    if (IsSet(rowHeight))
        result = std::max<int64_t>(result, ResolveSTMLSizeWithin(rowHeight, *context.drawer, height, true));
    layoutHeight = Held(result);
    return layoutHeight;
}

int32_t MSTMLTableRow::GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth)
{
    // With a fixed height the cells are not measured at all, and the reported width is the row's
    // minimum.
    if (const int32_t fixed = GetFixedHeight(context); fixed >= 0) {
        if (usedWidth)
            *usedWidth = GetMinimalWidth(context);
        return fixed;
    }
    const int64_t frame = 2 * int64_t(GetFrame());
    int64_t used = GetSpacing() + frame;
    ComputeCellWidths(context, Held(width - used));
    int64_t tallest = 0, widestForPercent = 0;
    for (MSTMLTableCell* cell : cells) {
        int32_t cellUsed = 0;
        tallest = std::max<int64_t>(tallest, cell->GetHeightForWidth(context, cell->computedWidth, &cellUsed));
        if (cell->IsPercentCell()) {
            // A percent cell needs the row to be wide enough that its share holds what it used.
            // For example, 60 used at 25 % needs 240 beyond the fixed widths, spacing and frame,
            // which is why that amount is added to used.
            if (cell->width.value > 0)
                widestForPercent = std::max(widestForPercent, WidthForPercent(cellUsed, cell->width.value));
        } else {
            used += cell->computedWidth;
        }
    }
    if (usedWidth)
        *usedWidth = Held(used + widestForPercent);
    return Held(tallest + frame);
}

int32_t MSTMLTableRow::GetMinimalWidth(MSTMLContext& context)
{
    // The same sum as in GetHeightForWidth, using the cells' minimal widths.
    int64_t width = ComputeFixedWidths(context), widestForPercent = 0;
    for (MSTMLTableCell* cell : cells)
        if (cell->IsPercentCell() && cell->width.value > 0)
            widestForPercent =
                std::max(widestForPercent, WidthForPercent(cell->GetMinimalWidth(context), cell->width.value));
    return Held(width + widestForPercent + 2 * int64_t(GetFrame()) + GetSpacing());
}

int32_t MSTMLTableRow::GetUnwrappedHeight(MSTMLContext& context)
{
    // A fixed height overrides the cells' own heights.
    if (const int32_t fixed = GetFixedHeight(context); fixed >= 0)
        return fixed;
    int64_t tallest = 0;
    for (MSTMLTableCell* cell : cells)
        tallest = std::max<int64_t>(tallest, cell->GetUnwrappedHeight(context));
    return Held(tallest + 2 * int64_t(GetFrame()));
}

void MSTMLTableRow::Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                          bool inverted)
{
    const bool contents = PaintSTMLBox(box, *context.drawer, topLeft, bottomRight, inverted, border, borderAlpha);
    const int64_t f = GetFrame();
    // Widths are recomputed from the rectangle being painted, because it can differ from the width
    // the row was last measured at.
    ComputeCellWidths(context, Held((bottomRight.x + 1 - f) - (topLeft.x + f) - GetSpacing()));
    int64_t x = topLeft.x + f;
    for (MSTMLTableCell* cell : cells) {
        // Each cell spans the row's whole inner height, so a shorter cell's content is placed by
        // its own vertical alignment. x advances by the cell width plus the spacing.
        cell->Paint(context, {Held(x), Held(topLeft.y + f)}, {Held(x + cell->computedWidth - 1), Held(bottomRight.y - f)},
                    contents);
        x += int64_t(cell->computedWidth) + cellSpacing;
    }
}

bool MSTMLTableRow::IsWrapping() const
{
    return std::any_of(cells.begin(), cells.end(), [](const MSTMLTableCell* cell) { return cell->IsWrapping(); });
}

// --- The paragraph reader ----------------------------------------------------------

MSTMLTextIterator::MSTMLTextIterator(MSTMLContext& context, const MSTMLParagraph& paragraph)
    : fContext(context), fParagraph(paragraph)
{
    // Starts reading at the first character of the paragraph.
    Seek(0);
}

void MSTMLTextIterator::Enter(int32_t runIndex)
{
    fRunIndex = runIndex;
    fRun = fParagraph.runs[runIndex];
    // An object run leaves the colour, font and text-colour flag as the previous run set them.
    if (fRun->object)
        return;  // an object keeps the style before it
    const MSTMLRun& run = *fRun;
    fColor = run.color == -1 ? fContext.defaultColor : fContext.drawer->GetColor(run.color);
    // The palette alpha is scaled by the run's alpha; alpha 255 on 255 gives 255*256>>8 = 255.
    fColor.alpha = uint8_t((int32_t(run.alpha) * (fColor.alpha + 1)) >> 8);
    fFont = RunFont(fContext, run);
    // The default colour (-1) and indices 0 and 1 are marked as text colours, which Paint may turn
    // to contrast.
    fTextColor = run.color < 2;
}

void MSTMLTextIterator::Seek(int32_t index)
{
    const int32_t count = fParagraph.runs.GetCount();
    if (count == 0) {
        fRunIndex = 0;
        fCharIndex = 0;
        return;
    }
    // Lines are sought forwards: the walk goes on from the run the reading
    // position is in, so a paragraph of many runs is not walked per line.
    int32_t run = 0, start = 0;
    // The walk resumes from the current run only when moving forward; a backward seek starts again
    // from run 0.
    if (fRunIndex >= 0 && fRunIndex < count && index >= fRunStart) {
        run = fRunIndex;
        start = fRunStart;
    }
    // The test is >, so an index exactly at a run's end stays in that run. For example, with runs
    // of length 3 and 4, index 3 is run 0 at character 3, while index 4 is run 1 at character 1.
    // The last run takes any index beyond the total length.
    while (run < count - 1 && index - start > fParagraph.runs[run]->text.GetLength()) {
        start += fParagraph.runs[run]->text.GetLength();
        ++run;
    }
    fCharIndex = index - start;
    fRunStart = start;
    Enter(run);
}

bool MSTMLTextIterator::Read(MTextItem& item)
{
    const int32_t count = fParagraph.runs.GetCount();
    // Steps past exhausted and empty runs; reading ends once the last run is exhausted.
    while (fRunIndex < count && fCharIndex >= fParagraph.runs[fRunIndex]->text.GetLength()) {
        if (fRunIndex + 1 >= count)
            return false;
        fRunStart += fParagraph.runs[fRunIndex]->text.GetLength();
        fCharIndex = 0;
        Enter(fRunIndex + 1);
    }
    if (fRunIndex >= count)
        return false;
    const MSTMLRun& run = *fRun;
    // An object run yields a space with no font, carrying the object's inline size so the layout
    // reserves a box for it.
    if (run.object) {
        item.isObject = true;
        item.character = u' ';
        item.font = nullptr;
        item.size = run.object->GetInlineSize(fContext);
    } else {
        item.isObject = false;
        item.character = run.text[fCharIndex];
        item.font = fFont;
        item.size = {};
    }
    ++fCharIndex;
    return true;
}

// --- Paragraphs ------------------------------------------------------------------------

int32_t MSTMLParagraph::GetFirstRunLineHeight(MSTMLContext& context) const
{
    // An empty paragraph measures 0; otherwise the first run's font decides the height.
    return runs.IsEmpty() ? 0 : LineHeightOf(RunFont(context, *runs[0]));
}

int32_t MSTMLParagraph::Layout(MSTMLContext& context, int32_t width, int32_t)
{
    // The height offered is ignored: a paragraph's height depends only on its width.
    layoutHeight = GetHeightForWidth(context, width, nullptr);
    return layoutHeight;
}

int32_t MSTMLParagraph::GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth)
{
    MSTMLTextIterator iterator(context, *this);
    const int32_t height = MeasureParagraphHeight(iterator, ParagraphFlags(format), width, usedWidth);
    // A measured height of 0 falls back to one line of the first run's font, so a paragraph with
    // no text still takes a line.
    return height != 0 ? height : GetFirstRunLineHeight(context);
}

int32_t MSTMLParagraph::GetMinimalWidth(MSTMLContext& context)
{
    MSTMLTextIterator iterator(context, *this);
    return MeasureParagraphWidth(iterator, ParagraphFlags(format));
}

int32_t MSTMLParagraph::GetUnwrappedHeight(MSTMLContext& context)
{
    int32_t tallest = 0;
    for (const MSTMLRun* run : runs)
        if (!run->object)
            tallest = std::max(tallest, LineHeightOf(RunFont(context, *run)));
    return tallest != 0 ? tallest : GetFirstRunLineHeight(context);
}

bool MSTMLParagraph::IsWrapping() const
{
    return (format & kSingleLine) == 0;
}

void MSTMLParagraph::Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                           bool inverted)
{
    MDrawer& drawer = *context.drawer;
    const bool contents = PaintSTMLBox(box, drawer, topLeft, bottomRight, inverted, 0, 0);
    const MColor textColor = InvertedRGB(drawer.GetColor(0), inverted);
    MSTMLTextIterator iterator(context, *this);
    MTextLayout layout;
    // The text is laid out within the inclusive rectangle; each box is then painted as
    // NextParagraphBox returns it.
    layout.LayoutParagraph({topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, iterator, ParagraphFlags(format));
    MSTMLGlyphBox glyph;
    MTextFitGlyphRun measured(drawer);
    while (NextParagraphBox(layout, glyph)) {
        const MSTMLRun* run = iterator.GetCurrentRun();
        if (glyph.kind == MSTMLGlyphBox::kInlineItem) {
            // An inline box paints the current run's object in the glyph's rectangle, using the
            // box's contents flag.
            if (run && run->object)
                run->object->Paint(context, {glyph.box.x1, glyph.box.y1}, {glyph.box.x2, glyph.box.y2}, contents);
            continue;
        }
        // Text colours turn to the contrasting colour where the background
        // behind them is the text colour; red, green and blue keep theirs.
        MColor color = iterator.GetCurrentColor();
        bool contrast = contents;
        if (iterator.IsHighlighted()) {
            // A highlight fills the glyph box with drawer colour 0, flipped when inverted, and
            // toggles contrast, because the text now sits on a text-coloured background.
            drawer.FillRectangle(glyph.box, textColor, MColorOp::Alphablend);
            contrast = !contents;
        }
        if (contrast && iterator.HasTextColor())
            MColor::MakeContrasting(color);
        const bool inked = glyph.mask && !glyph.mask->IsEmpty();
        // The ink rectangle starts at the glyph origin and has the mask's size. For example,
        // glyphX 10 with a mask 6 wide covers 10 to 15. Glyphs without ink use their layout box.
        const MRectT<int> inkRect = inked ? MRectT<int>{glyph.glyphX, glyph.glyphY,
                                                        Held(int64_t(glyph.glyphX) + glyph.mask->GetWidth() - 1),
                                                        Held(int64_t(glyph.glyphY) + glyph.mask->GetHeight() - 1)}
                                          : glyph.box;
        // Every glyph is passed to the measurer, including those without ink; Finish must follow
        // the last one.
        measured.Measure(glyph.character, glyph.box, inkRect, inked ? glyph.mask : nullptr, color);
        if (inked)
            drawer.AlphaMask(inkRect, *glyph.mask, {0, 0}, color, MColorOp::Alphablend);
    }
    measured.Finish();
}

// --- Objects -----------------------------------------------------------------------------

// Measuring asks for the height that Layout gives, so a measured text is
// not cut short by an object with a set height.
int32_t MSTMLObject::GetBlockHeight(MSTMLContext& context)
{
    int32_t result = GetNaturalSize(context).y;
    // A percent height is skipped because no container height is known while measuring; a fixed
    // height can only raise the natural height.
    if (objectHeight.kind != MSTMLSize::kPercent)
        result = std::max(result, ResolveSTMLSize(objectHeight, *context.drawer, true));
    return result;
}

int32_t MSTMLObject::Layout(MSTMLContext& context, int32_t, int32_t)
{
    layoutHeight = GetBlockHeight(context);
    return layoutHeight;
}

int32_t MSTMLObject::GetHeightForWidth(MSTMLContext& context, int32_t, int32_t* usedWidth)
{
    if (usedWidth)
        *usedWidth = GetNaturalSize(context).x;
    return GetBlockHeight(context);
}

int32_t MSTMLObject::GetMinimalWidth(MSTMLContext& context) { return GetNaturalSize(context).x; }
int32_t MSTMLObject::GetUnwrappedHeight(MSTMLContext& context) { return GetBlockHeight(context); }
bool MSTMLObject::IsWrapping() const { return false; }
MVector2DT<int> MSTMLObject::GetNaturalSize(MSTMLContext&) { return {}; }
void MSTMLObject::PaintObject(MSTMLContext&, MVector2DT<int>, MVector2DT<int>, bool) {}

MVector2DT<int> MSTMLObject::GetInlineSize(MSTMLContext& context)
{
    MVector2DT<int> size = GetNaturalSize(context);
    // The same rule applies on both axes: fixed sizes raise the natural size, and percent sizes
    // are ignored.
    if (objectWidth.kind != MSTMLSize::kPercent)
        size.x = std::max(size.x, ResolveSTMLSize(objectWidth, *context.drawer, false));
    if (objectHeight.kind != MSTMLSize::kPercent)
        size.y = std::max(size.y, ResolveSTMLSize(objectHeight, *context.drawer, true));
    return size;
}

void MSTMLObject::Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool inverted)
{
    const int64_t x1 = topLeft.x, y1 = topLeft.y, x2 = bottomRight.x, y2 = bottomRight.y;
    const int32_t availableWidth = Held(x2 - x1 + 1), availableHeight = Held(y2 - y1 + 1);
    const MVector2DT<int> natural = GetNaturalSize(context);
    int64_t w = natural.x, h = natural.y;
    // When painting, percent sizes resolve against the rectangle given.
    if (IsSet(objectWidth))
        w = std::max<int64_t>(w, ResolveSTMLSizeWithin(objectWidth, *context.drawer, availableWidth, false));
    if (IsSet(objectHeight))
        h = std::max<int64_t>(h, ResolveSTMLSizeWithin(objectHeight, *context.drawer, availableHeight, true));
    int64_t x = x1, y = y1;
    // Alignment applies only when the object is smaller than the area. For example, centring w=40
    // in x 0 to 99 gives x = 60/2 = 30, so the object covers 30 to 69. The final rectangle is
    // clipped to the area.
    if (w < availableWidth) {
        if (horizontalAlignment == MHorizontalObjectLayout::Right)
            x = x2 + 1 - w;
        else if (horizontalAlignment == MHorizontalObjectLayout::Center)
            x = (x1 + x2 + 1 - w) / 2;
    }
    if (h < availableHeight) {
        if (verticalAlignment == MVerticalObjectLayout::Bottom)
            y = y2 + 1 - h;
        else if (verticalAlignment == MVerticalObjectLayout::Center)
            y = (y1 + y2 + 1 - h) / 2;
    }
    PaintObject(context, {Held(std::max(x, x1)), Held(std::max(y, y1))},
                {Held(std::min(x2, x + w - 1)), Held(std::min(y2, y + h - 1))}, inverted);
}

// --- Images --------------------------------------------------------------------------------

namespace {

struct STMLPicture {
    MAlphaMask* icon = nullptr;
    MBitmap* bitmap = nullptr;
};

STMLPicture FindPicture(MSTMLContext& context, int32_t kind, int32_t id)
{
    STMLPicture picture;
    // Standard icons come from the context's icon source, when there is one, and standard bitmaps
    // from the drawer. Any other kind looks the id up in the tree's images. A picture that is not
    // found stays null.
    if (kind == MSTMLImage::kStdIcon)
        picture.icon = context.icons ? context.icons->GetStdIcon(id) : nullptr;
    else if (kind == MSTMLImage::kStdBitmap)
        picture.bitmap = context.drawer->GetBitmap(id);
    else if (context.tree)
        picture.bitmap = context.tree->FindImage(id);
    return picture;
}

}  // namespace

MVector2DT<int> MSTMLImage::GetNaturalSize(MSTMLContext& context)
{
    const STMLPicture picture = FindPicture(context, pictureKind, pictureId);
    // An icon's size is used before a bitmap's, and a missing picture has size 0 by 0.
    if (picture.icon)
        return picture.icon->GetSize();
    if (picture.bitmap)
        return picture.bitmap->GetSize();
    return {};
}

void MSTMLImage::PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                             bool inverted)
{
    MDrawer& drawer = *context.drawer;
    const STMLPicture picture = FindPicture(context, pictureKind, pictureId);
    const MRectT<int> area(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    if (area.IsEmpty())
        return;
    MColor shape = drawer.GetColor(1);
    if (picture.bitmap && !picture.bitmap->IsEmpty()) {
        const MBitmap& bitmap = *picture.bitmap;
        // A bitmap is stretched over the whole area at the alpha of drawer colour 1.
        drawer.StretchBlt(area, bitmap, {0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1}, shape.alpha,
                          MColorOp::Alphablend);
        return;
    }
    if (!picture.icon || picture.icon->IsEmpty())
        return;
    MAlphaMask& icon = *picture.icon;
    // Icons are drawn in drawer colour 1, made contrasting inside inverted boxes.
    if (inverted)
        MColor::MakeContrasting(shape);
    // Scaled down to fit, keeping its proportions, and centred.
    const int64_t areaWidth = int64_t(area.x2) - area.x1 + 1, areaHeight = int64_t(area.y2) - area.y1 + 1;
    int64_t w = icon.GetWidth(), h = icon.GetHeight();
    const bool scaled = w > areaWidth || h > areaHeight;
    if (scaled) {
        // Scales along the axis that overflows more. For example, a 32 by 16 icon in a 20 by 20
        // area gives 640 > 320, so it becomes 20 by 10 and is placed 5 rows down. Neither side
        // drops below 1.
        if (w * areaHeight > h * areaWidth) {
            h = std::max<int64_t>(h * areaWidth / w, 1);
            w = areaWidth;
        } else {
            w = std::max<int64_t>(w * areaHeight / h, 1);
            h = areaHeight;
        }
    }
    const int64_t x = area.x1 + (areaWidth - w) / 2, y = area.y1 + (areaHeight - h) / 2;
    const MRectT<int> destination(Held(x), Held(y), Held(x + w - 1), Held(y + h - 1));
    // An unscaled icon is drawn as a mask. A scaled one is stretched from a coloured bitmap, and
    // nothing is drawn if that bitmap cannot be made.
    if (!scaled) {
        drawer.AlphaMask(destination, icon, {0, 0}, shape, MColorOp::Alphablend);
    } else if (MBitmap* colored = icon.ColoredBitmap(shape)) {
        drawer.StretchBlt(destination, *colored, {0, 0, icon.GetWidth() - 1, icon.GetHeight() - 1}, 255,
                          MColorOp::Alphablend);
    }
}

// --- Lines, rectangles and indicators ---------------------------------------------------------

MVector2DT<int> MSTMLLine::GetNaturalSize(MSTMLContext&)
{
    // The line takes 1 pixel of width plus its side spaces, and its thickness plus the space above
    // and below.
    return {Held(2 * int64_t(horizontalSpace) + 1), Held(2 * int64_t(verticalSpace) + size)};
}

void MSTMLLine::PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                            bool inverted)
{
    MColor lineColor = context.drawer->GetColor(color);
    // A colour whose scaled alpha is 0 draws nothing.
    lineColor.alpha = uint8_t((int32_t(alpha) * (lineColor.alpha + 1)) >> 8);
    if (lineColor.alpha == 0)
        return;
    lineColor = InvertedRGB(lineColor, inverted);
    // Centres the line vertically. For example, rows 0 to 9 with size 2 give y = 8/2 = 4, so the
    // line covers rows 4 and 5. Both ends are inset by horizontalSpace.
    const int64_t y = (int64_t(topLeft.y) + bottomRight.y + 1 - size) / 2;
    context.drawer->FillRectangle({Held(int64_t(topLeft.x) + horizontalSpace), Held(y),
                                   Held(int64_t(bottomRight.x) - horizontalSpace), Held(y + size - 1)},
                                  lineColor, MColorOp::Alphablend);
}

// The natural size is 1 by 1, so set sizes or the area decide how large the rectangle is.
MVector2DT<int> MSTMLRectangle::GetNaturalSize(MSTMLContext&) { return {1, 1}; }

void MSTMLRectangle::PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool)
{
    MDrawer& drawer = *context.drawer;
    MRectT<int> rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    // A visible border takes the outermost pixel, and the fill is drawn one pixel further in. The
    // border colour passes through the drawer's AdjustColor, while the fill colour is used as
    // given.
    if (borderColor.alpha != 0) {
        drawer.Rectangle(rect, drawer.AdjustColor(borderColor), MColorOp::Alphablend);
        rect = {rect.x1 + 1, rect.y1 + 1, rect.x2 - 1, rect.y2 - 1};
    }
    if (color.alpha != 0)
        drawer.FillRectangle(rect, color, MColorOp::Alphablend);
}

MVector2DT<int> MSTMLIndicator::GetNaturalSize(MSTMLContext&) { return {1, 1}; }

namespace {

// x1 + trunc((v - min) * width / (max - min)); an empty (or unusable) range
// places everything at x1, and a position far outside stays representable.
int64_t IndicatorPosition(int64_t x1, int64_t width, double v, double min, double max)
{
    // For example, x1 10, width 100 and v 25 over the range 0 to 100 give 10 + 25 = 35.
    const double range = max - min;
    if (range == 0 || !std::isfinite(range))
        return x1;
    const double offset = std::trunc((v - min) * double(width) / range);
    if (!std::isfinite(offset))
        return x1;
    return x1 + int64_t(std::clamp(offset, -double(INT32_MAX), double(INT32_MAX)));
}

}  // namespace

void MSTMLIndicator::PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool)
{
    MDrawer& drawer = *context.drawer;
    const int64_t x1 = topLeft.x, y1 = topLeft.y, x2 = bottomRight.x, y2 = bottomRight.y;
    // The width is x2 - x1, not the pixel count, so a value at max lands on x2.
    const int64_t width = x2 - x1;
    const int64_t middlePosition = IndicatorPosition(x1, width, middle, min, max);
    if (color.alpha != 0) {
        // Only the value is clamped to the range; the middle marker keeps its own position.
        const double clamped = value < min ? min : value > max ? max : value;
        const int64_t valuePosition = IndicatorPosition(x1, width, clamped, min, max);
        const MColor bar = drawer.AdjustColor(color);
        // The bar spans from the middle to the value, inset one row top and bottom. For example,
        // middle 50 and value 80 over 0 to 100 in x 0 to 100 fill 50 to 80.
        FillRectangleGradientMirrored(drawer,
                                      {Held(std::min(valuePosition, middlePosition)), Held(y1 + 1),
                                       Held(std::max(valuePosition, middlePosition)), Held(y2 - 1)},
                                      bar, MakeSTMLGradientPartner(bar), 2, MColorOp::Alphablend);
    }
    if (borderColor.alpha != 0) {
        const MColor frame = drawer.AdjustColor(borderColor);
        // The frame is inset by one pixel, and the middle marker is 3 pixels wide, centred on the
        // middle position.
        drawer.Rectangle({Held(x1 + 1), Held(y1 + 1), Held(x2 - 1), Held(y2 - 1)}, frame, MColorOp::Alphablend);
        drawer.FillRectangle({Held(middlePosition - 1), Held(y1 + 2), Held(middlePosition + 1), Held(y2 - 2)}, frame,
                             MColorOp::Alphablend);
    }
}
