/*
 * Maps graphs over fixed ranges onto the editor's zoomed rectangle, and implements a vertical line
 * that the mouse drags along X. OnViewChanged rebuilds fMappingX and fMappingY from the graph's
 * ranges and the editor's visible fractions; painting, hit tests and drags all convert through
 * fMappingX. Paint stores the label box that later hit tests use. A press on the line or its label
 * sets kLineDragged, each move writes the clamped value through fValue, and the release clears the
 * flag.
 */
#include "gui/graphs/MLineGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/MContentDrawing.h"
#include "gui/MGUIMessage.h"
#include "gui/MRects.h"
#include "gui/graphs/MGraphEditor.h"

namespace {

// The label's text alignment: centred both ways.
constexpr uint8_t kLineGraphLabelAlignment = 25;
// The standard cursor "arrowlr".
constexpr int32_t kLineGraphDragCursor = 12;
// A press hits the line when nearer than this to its pixel.
constexpr int32_t kLineGraphReach = 4;

// The start of a span of the given length inside low..high: at its start,
// at its end, or centred.
int32_t PlaceLineGraphSpan(int32_t length, int32_t low, int32_t high, bool atStart, bool atEnd)
{
    if (atStart)
        return low;
    // Ends on high: a 10-pixel span in 0..99 starts at 90.
    if (atEnd)
        return high + 1 - length;
    return low + (high + 1 - low - length) / 2;
}

// A box of the given size placed in the area by the placement bits.
MRectT<int> PlaceLineGraphLabel(MVector2DT<int> size, const MRectT<int>& area, uint8_t placement)
{
    MRectT<int> box;
    // With both bits of an axis set, the start placement wins because PlaceLineGraphSpan tests it
    // first.
    box.x1 = PlaceLineGraphSpan(size.x, area.x1, area.x2, placement & 1, placement & 2);
    box.y1 = PlaceLineGraphSpan(size.y, area.y1, area.y2, placement & 4, placement & 8);
    box.x2 = box.x1 + size.x - 1;
    box.y2 = box.y1 + size.y - 1;
    return box;
}

// Black on bright colours, white on dark ones.
MColor LineGraphLabelTextColor(const MColor& fill)
{
    // The weights sum to 65535, so the result stays within 0..255: white gives 254, and grey 128
    // gives 127 and therefore white text.
    const uint32_t luminance = (19595u * fill.red + 38469u * fill.green + 7471u * fill.blue) >> 16;
    return luminance >= 128 ? MColor{0, 0, 0, 255} : MColor{255, 255, 255, 255};
}

} // namespace

template <class Base>
void MGraphWithRanges<Base>::OnViewChanged(MGraphEditor* editor)
{
    double minimumX = 0, maximumX = 1, minimumY = 0, maximumY = 1;
    this->GetRanges(minimumX, maximumX, minimumY, maximumY);
    const MRectT<int>& rect = editor->GetGraphRect();
    const double spanX = maximumX - minimumX;
    const double spanY = maximumY - minimumY;
    // Visible fractions scale the graph's own range: a view of 0.25..0.5 over range 0..1 ties
    // values 0.25 and 0.5 to rect.x1 and rect.x2.
    fMappingX.Set(minimumX + editor->GetVisibleXFrom() * spanX, minimumX + editor->GetVisibleXTo() * spanX, rect.x1,
                  rect.x2);
    // Y passes rect.y2 first, so the lowest visible value is tied to the bottom row and larger
    // values rise.
    fMappingY.Set(minimumY + editor->GetVisibleYFrom() * spanY, minimumY + editor->GetVisibleYTo() * spanY, rect.y2,
                  rect.y1);
}

template <class Base>
MLineGraphBase<Base>::MLineGraphBase()
{
    this->SetFlag(MGraph::kInteractive | MGraph::kVisible | MGraph::kShowName);
    this->SetOpacity(0.9f);
}

template <class Base>
void MLineGraphVertical<Base>::Paint(MGraphEditor* editor, MDrawer* drawer)
{
    if (!this->fValue)
        return;
    const MRectT<int>& graph = editor->GetGraphRect();
    const MRectT<int> previousClip = drawer->GetClipRect();
    // An empty intersection returns before the clip is touched; otherwise the caller's clip is
    // restored at the end.
    const MRectT<int> clip = Intersect(previousClip, graph);
    if (clip.IsEmpty())
        return;
    drawer->SetClipRect(clip);
    const MColor color = this->GetColor(editor, drawer);
    double value = *this->fValue;
    const int32_t x = GraphPixelRounded(this->fMappingX.ToPixel(ValueToAxis(value)));
    // The alternate style replaces the pixels under the line (colour
    // operation 3) where the plain one blends over them (1).
    const MColorOp op =
        this->HasFlag(MLineGraphBase<Base>::kLineStyleAlternate) ? MColorOp::Copy : MColorOp::Alphablend;
    drawer->Line({x, graph.y1}, {x, graph.y2}, MDrawColor{color, op, 1});
    if (this->HasFlag(MLineGraphBase<Base>::kLineDragged))
        editor->SetHint(GetValueText(editor, *this->fValue), color,
                        {MGraphEditor::kHintAtMouse, MGraphEditor::kHintAtMouse});
    PaintLabel(drawer, color, x, graph.y1, graph.y2);
    drawer->SetClipRect(previousClip);
}

template <class Base>
void MLineGraphVertical<Base>::PaintLabel(MDrawer* drawer, const MColor& fill, int32_t x, int32_t top, int32_t bottom)
{
    // Cleared first, so a label that is not drawn leaves no stale box for HitTest.
    this->fLabelRect = kNoRect;
    const MString& name = this->GetName();
    MFont* font = drawer->GetFont(-1);
    if (!this->HasFlag(MGraph::kShowName) || name.IsEmpty() || !font)
        return;
    int32_t width = 0;
    const int32_t height = MTextMeasure::HeightForWidth(name, *font, MControl::kNoLimit, 0, &width);
    // The area spans width pixels on either side of x. With width 20, left placement gives
    // x-20..x-1, right gives x+1..x+20, and centred gives x-10..x+9.
    const MRectT<int> box =
        PlaceLineGraphLabel({width, height}, {x - width, top, x + width, bottom}, this->fLabelPlacement);
    // The fill reaches 2 pixels past the text box, but fLabelRect keeps the unpadded box, so
    // clicks on that margin are not label hits.
    drawer->FillRectangle({box.x1 - 2, box.y1 - 2, box.x2 + 2, box.y2 + 2}, fill, MColorOp::Alphablend);
    drawer->AlignedTextOut(*font, box, name, kLineGraphLabelAlignment, LineGraphLabelTextColor(fill),
                           MColorOp::Alphablend);
    this->fLabelRect = box;
}

template <class Base>
bool MLineGraphVertical<Base>::HitTest(MGraphEditor*, MVector2DT<int> position)
{
    if (!this->fValue)
        return false;
    if (GraphRectContains(this->fLabelRect, position))
        return true;
    double value = *this->fValue;
    const int32_t line = GraphPixel(this->fMappingX.ToPixel(ValueToAxis(value)));
    // A reach of 4 hits within 3 pixels: a line at pixel 100 takes x from 97 to 103. The 64-bit
    // difference cannot overflow.
    return std::abs(static_cast<int64_t>(line) - position.x) < kLineGraphReach;
}

template <class Base>
int32_t MLineGraphVertical<Base>::GetCursor(MGraphEditor* editor, MVector2DT<int> position)
{
    if (!this->fValue)
        return -1;
    if (this->HasFlag(MLineGraphBase<Base>::kLineDragged) || HitTest(editor, position))
        return kLineGraphDragCursor;
    return -1;
}

template <class Base>
int32_t MLineGraphVertical<Base>::OnMouse(MGraphEditor* editor, MGUIMessage& message)
{
    if (!this->fValue)
        return 0;
    const MVector2DT<int> origin = editor->GetOrigin();
    // Message coordinates minus the editor origin give the editor coordinates that HitTest and
    // fLabelRect use.
    const MVector2DT<int> local{message.x - origin.x, message.y - origin.y};
    const bool dragging = this->HasFlag(MLineGraphBase<Base>::kLineDragged);
    switch (message.kind) {
    case kMsgLeftDown:
        if (!HitTest(editor, local))
            return 0;
        this->SetFlag(MLineGraphBase<Base>::kLineDragged);
        return 1;
    case kMsgLeftUp:
        // A release is consumed only by the graph that was dragging; otherwise it goes on to
        // others.
        if (!dragging)
            return 0;
        this->SetFlag(MLineGraphBase<Base>::kLineDragged, false);
        return 1;
    case kMsgMouseMove: {
        if (!dragging)
            return 0;
        double minimumX = 0, maximumX = 1, minimumY = 0, maximumY = 1;
        this->GetRanges(minimumX, maximumX, minimumY, maximumY);
        // A graph rectangle without width maps every pixel to one value:
        // nothing to edit.
        const MRectT<int>& graph = editor->GetGraphRect();
        const double unclamped = this->fMappingX.ToValue(local.x);
        if (graph.x2 <= graph.x1 || !std::isfinite(unclamped))
            return 1;
        // The clamp is to the graph's whole range, not the visible part, so dragging past the view
        // edge can move the value outside the view, up to the range limits.
        double position = std::clamp(unclamped, minimumX, maximumX);
        *this->fValue = AxisToValue(position);
        editor->Invalidate();
        this->OnChange.Fire(MOnNotifyParams(nullptr, this));
        return 1;
    }
    default: return 0;
    }
}

template <class Base>
MString MLineGraphVertical<Base>::GetValueText(MGraphEditor* editor, double value)
{
    return editor->XText(value);
}

// Only the unit-square base is instantiated here; these templates with another base need their own
// instantiation.
template class MGraphWithRanges<MGraphWithRangesBase<0, 1, 0, 1>>;
template class MLineGraphBase<MGraphWithRangesBase<0, 1, 0, 1>>;
template class MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>;
