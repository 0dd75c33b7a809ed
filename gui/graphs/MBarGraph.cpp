/*
 * Paints one bar per value, spread evenly across the X range 0..1 of the editor's visible range,
 * each standing from a base value to its value, and lets the mouse set the values. ComputeGeometry
 * derives the pixel scales that painting and mouse handling share. RowOf and ColumnsOf use those
 * scales to turn values and bar indices into pixels. The subclass supplies the count, the values
 * and SetValue; MStepSequencerGraphBase keeps the values in a float array and also records the
 * generator's step shape.
 */
#include "gui/graphs/MBarGraph.h"

#include <algorithm>
#include <cmath>

#include "dsp/MSignalGenerator.h"
#include "graphics/MDrawer.h"
#include "gui/MGUIMessage.h"
#include "gui/MRects.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"

MBarGraphBaseClass::MBarGraphBaseClass()
{
    SetFlag(kInteractive | kVisible | kShowName | kBarOutline);
}

MColor MBarGraphBaseClass::GetBarColor(int32_t index, const MColor& color) const
{
    MColor bar = color;
    // Odd bars get 80/256 of the colour's alpha and even ones 100/256, so neighbours differ: alpha
    // 255 gives 100 for bar 0 and 80 for bar 1.
    bar.alpha = static_cast<uint8_t>((color.alpha + 1) * ((index & 1) ? 80 : 100) / 256);
    return bar;
}

double MBarGraphBaseClass::QuantiseValue(double value) const
{
    value = std::clamp(value, fMinimum, fMaximum);
    if (fQuantisation < 2)
        return value;
    const double span = fMaximum - fMinimum;
    // The value snaps to the nearest of fQuantisation evenly spaced levels, halves up: with 0..1
    // and 5 levels, 0.6 scales to 2.4, rounds to 2 and gives 0.5.
    const double scaled = (value - fMinimum) / span * (fQuantisation - 1);
    double level = std::floor(scaled);
    if (scaled - level >= 0.5)
        level += 1;
    return fMinimum + span * level / (fQuantisation - 1);
}

bool MBarGraphBaseClass::ComputeGeometry(MGraphEditor* editor, Geometry& geometry) const
{
    geometry.count = GetBarCount();
    geometry.rect = editor->GetGraphRect();
    const MRectT<int>& r = geometry.rect;
    const double xspan = editor->GetVisibleXTo() - editor->GetVisibleXFrom();
    const double yspan = editor->GetVisibleYTo() - editor->GetVisibleYFrom();
    // A degenerate range would divide by zero: such a graph shows and takes nothing.
    if (geometry.count < 1 || r.x2 < r.x1 || r.y2 < r.y1 || !(xspan > 0) || !(yspan > 0) ||
        !(fMaximum > fMinimum) || !std::isfinite(fMaximum - fMinimum))
        return false;
    geometry.xmin = editor->GetVisibleXFrom();
    geometry.ymin = editor->GetVisibleYFrom();
    // ppu and yppu are pixels per unit of visible X and Y. Bars cover X 0..1, so ppu / count is
    // one bar's width, and less than a pixel per bar shows nothing: 200 pixels over X 0..1 with 8
    // bars gives 25 each.
    geometry.ppu = (r.x2 + 1.0 - r.x1) / xspan;
    geometry.yppu = (r.y2 + 1.0 - r.y1) / yspan;
    return std::isfinite(geometry.ppu) && std::isfinite(geometry.yppu) && geometry.ppu / geometry.count >= 1.0;
}

int32_t MBarGraphBaseClass::RowOf(const Geometry& geometry, double value) const
{
    // fMinimum..fMaximum is spread over one unit of Y, shifted by the visible start and counted
    // upward from the bottom row y2.
    const double k = geometry.yppu / (fMaximum - fMinimum);
    return geometry.rect.y2 - GraphPixel((value - fMinimum) * k - geometry.ymin * geometry.yppu);
}

void MBarGraphBaseClass::ColumnsOf(const Geometry& geometry, int32_t index, int32_t& x0, int32_t& x1)
{
    // x1 is one less than the next bar's x0, so neighbouring bars never share a column.
    const double shift = geometry.xmin * geometry.ppu;
    x0 = geometry.rect.x1 + GraphPixel(index * geometry.ppu / geometry.count - shift);
    x1 = geometry.rect.x1 - 1 + GraphPixel((index + 1) * geometry.ppu / geometry.count - shift);
}

void MBarGraphBaseClass::PaintBars(MGraphEditor* editor, MDrawer* drawer)
{
    Geometry g;
    if (!ComputeGeometry(editor, g))
        return;
    // The clip is narrowed to the graph rect, and the caller's clip is put back at the end.
    const MRectT<int> previousClip = drawer->GetClipRect();
    const MRectT<int> clip = Intersect(previousClip, g.rect);
    if (clip.IsEmpty())
        return;
    drawer->SetClipRect(clip);
    const MColor color = GetColor(editor, drawer);
    const bool outline = HasFlag(kBarOutline);
    // The graph colour itself is drawn as it is: blending an opaque colour
    // would only lose a step of every channel.
    const MColorOp solid = color.alpha == 255 ? MColorOp::Copy : MColorOp::Alphablend;
    const int32_t baseRow = RowOf(g, fBaseValue);
    for (int32_t i = 0; i < g.count; ++i) {
        int32_t x0 = 0, x1 = 0;
        ColumnsOf(g, i, x0, x1);
        const int32_t valueRow = RowOf(g, GetBarValue(i));
        // The bar spans from the base value's row to the value's row, whichever is higher, clamped
        // to the graph rect, so a value below the base hangs downward.
        const MRectT<int> bar{x0, std::max(g.rect.y1, std::min(baseRow, valueRow)), x1,
                              std::min(g.rect.y2, std::max(baseRow, valueRow))};
        const MColor fill = GetBarColor(i, color);
        // Bars three or more pixels wide get a translucent fill and an outline; narrower ones have
        // no room for both, so with outlines they are filled solid in the full colour.
        if (x1 + 1 - x0 >= 3) {
            drawer->FillRectangle(bar, fill, MColorOp::Alphablend);
            if (outline)
                drawer->Rectangle(bar, color, solid);
        } else if (outline) {
            drawer->FillRectangle(bar, color, solid);
        } else {
            drawer->FillRectangle(bar, fill, MColorOp::Alphablend);
        }
        // PaintBarColumn gets the bar's whole column, top to bottom of the graph rect, to draw
        // into.
        PaintBarColumn(drawer, i, {x0, g.rect.y1, x1, g.rect.y2});
    }
    drawer->SetClipRect(previousClip);
}

int32_t MBarGraphBaseClass::MouseBars(MGraphEditor* editor, MGUIMessage& message)
{
    const bool left = (message.modifiers & kModLeftButton) != 0;
    const bool held = (message.modifiers & (kModLeftButton | kModRightButton)) != 0;
    // Only presses, or moves with a button held, are handled; returning 0 passes everything else
    // on.
    if (message.kind == kMsgMouseMove ? !held : message.kind != kMsgLeftDown && message.kind != kMsgRightDown)
        return 0;
    Geometry g;
    if (!ComputeGeometry(editor, g))
        return 0;
    const MVector2DT<int> origin = editor->GetOrigin();
    // x is the pointer's offset from the graph's left edge plus the scrolled part, so dividing it
    // by one bar's width gives the bar index.
    const double x = message.x - origin.x - g.rect.x1 + g.xmin * g.ppu;
    const double position = std::floor(x / (g.ppu / g.count));
    if (!(position >= 0 && position < g.count))
        return 1; // beside the bars: swallowed
    const int32_t index = static_cast<int32_t>(position);
    // A left press sets even when the window system leaves the button bit out.
    if (message.kind == kMsgLeftDown || (message.kind == kMsgMouseMove && left)) {
        const double y = message.y - origin.y - g.rect.y1 + g.ymin * g.yppu;
        // The pointer's row below the top maps back onto the value range, with fMaximum at the
        // top, and the result is quantised.
        SetValue(index, QuantiseValue(fMaximum - y / (g.yppu / (fMaximum - fMinimum))));
    } else {
        // A right press, or a drag with only the right button held, resets the bar to the base
        // value.
        SetValue(index, fBaseValue);
    }
    // Listeners hear the changed index before the editor repaints.
    OnChange.Fire(MOnItemParams<int>(nullptr, this, index));
    editor->Invalidate();
    return 1;
}

int32_t MStepSequencerGraphBase::GetBarCount() const
{
    if (!fValues || !fCount)
        return 0;
    // The count is clamped to 0..kMaxSteps.
    return std::clamp(*fCount, 0, kMaxSteps);
}

void MStepSequencerGraphBase::SetValue(int32_t index, double value)
{
    // With a generator and a chosen type, the step's shape is set too, clamped to the last shape,
    // and the owner's step-type event fires before the value itself is stored.
    if (fGenerator && fCurrentType >= 0) {
        fGenerator->stepTypes[index] =
            static_cast<uint8_t>(std::min(fCurrentType, MSignalGenerator::kStepShapeCount - 1));
        if (fOwner)
            fOwner->OnItem[MSignalGeneratorEditor::kItemStepType].Fire(MOnItemParams<int>(nullptr, fOwner, index));
    }
    fValues[index] = static_cast<float>(value);
}
