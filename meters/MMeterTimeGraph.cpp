/*
 * Draws the meter's time graphs. On each Update, MTimeGraph has the source trim its history to the
 * given width, reads the history ring back and unrolls it oldest-first into the layer's drawing
 * array. MArrayGraphLayer then paints that array, plus an optional second curve, as fill, lines or
 * dots inside the graph area. PrepareWidth belongs on the main thread ahead of an Update at a new
 * width, since only ReserveHistory grows the ring's capacity. UpdateGraph copies the view's
 * settings into the layer and hides it while the container is disabled.
 */
#include "meters/MMeterTimeGraph.h"

#include <algorithm>
#include <cmath>

#include "graphics/MDrawer.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"
#include "meters/MMeterSources.h"
#include "meters/MMetersContainer.h"

namespace MMeters {

// --- The array layer -----------------------------------------------------------------------------

void MArrayGraphLayer::Paint(MGraphEditor* editor, MDrawer* drawer)
{
    if (!editor || !drawer)
        return;
    const MRectT<int> area = editor->GetGraphRect();
    const MRectT<int> saved = drawer->GetClipRect();
    // Painting is confined to where the current clip and the graph area overlap; the saved clip is
    // put back at the end.
    const MRectT<int> clip{std::max(saved.x1, area.x1), std::max(saved.y1, area.y1), std::min(saved.x2, area.x2),
                           std::min(saved.y2, area.y2)};
    if (clip.x1 > clip.x2 || clip.y1 > clip.y2)
        return;
    drawer->SetClipRect(clip);
    const int32_t width = area.x2 - area.x1 + 1;
    // Only as many values as the area has pixel columns are drawn, from the start of the array.
    // With 300 values and a 200-pixel width, the first 200 are drawn.
    const int32_t n = std::min(static_cast<int32_t>(fDrawing.size()), width);
    // Value 0 at the bottom edge, 1 at the top.
    const double scale = -(area.y2 - area.y1);
    // With y1 = 0 and y2 = 100, a value of 0.5 maps to row 100 - 50 = 50.
    const double origin = area.y2;
    // The fill's baseline is the source's initial value, clamped to 0..1 and rounded to a row.
    const int32_t base = static_cast<int32_t>(std::floor(std::clamp(fBaseValue, 0.0, 1.0) * scale + origin + 0.5));
    MPointListF points;
    MPointListF lower;
    for (int32_t i = 0; i < n; ++i) {
        const double y = std::clamp(static_cast<double>(fDrawing[i]), 0.0, 1.0) * scale + origin;
        points.Add({static_cast<double>(area.x1 + i), y});
        // The second curve is drawn two rows higher on screen than its values would place it.
        if (fHasSecond && i < static_cast<int32_t>(fSecondDrawing.size()))
            lower.Add({static_cast<double>(area.x1 + i),
                       std::clamp(static_cast<double>(fSecondDrawing[i]), 0.0, 1.0) * scale + origin - 2.0});
    }
    MColor colour = GetColor(editor, drawer);
    if (fDrawingStyle & (8 | 16 | 32)) {
        // Bit 8 gives a faint fill, bit 16 the layer's fill opacity, and bit 32 full strength. For
        // example, alpha 255 with factor 32 gives (256 * 32) / 256 = 32.
        const int32_t factor = (fDrawingStyle & 8) ? 32 : (fDrawingStyle & 16) ? fFillOpacity : 255;
        MColor fill = colour;
        fill.alpha = static_cast<uint8_t>(((colour.alpha + 1) * factor) / 256);
        if (fHasSecond)
            drawer->PaintHorizontalIntervalGraph(points, lower, fill, MColorOp::Alphablend, {0, 0});
        else
            drawer->PaintHorizontalGraph(points, base, fill, MColorOp::Alphablend, {0, 0});
    }
    if (fDrawingStyle & (1 | 2 | 4)) {
        // Line modes 1 to 3 as pen widths.
        const int32_t mode = (fDrawingStyle & 1) ? 1 : (fDrawingStyle & 2) ? 2 : 3;
        const MDrawColor pen{colour, MColorOp::Alphablend, mode};
        drawer->PaintHorizontalPolyLine(points, pen, {0, 0});
        if (fHasSecond)
            drawer->PaintHorizontalPolyLine(lower, pen, {0, 0});
    }
    if (fDrawingStyle & (64 | 128 | 256)) {
        const int32_t radius = (fDrawingStyle & 64) ? 2 : (fDrawingStyle & 128) ? 4 : 6;
        for (int32_t i = 0; i < points.GetCount(); ++i) {
            const int32_t y = static_cast<int32_t>(std::floor(points[i].y + 0.5));
            // A dot is skipped when its point lies exactly on the baseline row.
            if (std::fabs(base - points[i].y) >= 1e-20)
                drawer->FillCircle({static_cast<int>(points[i].x), y}, radius, colour, MColorOp::Alphablend);
        }
    }
    drawer->SetClipRect(saved);
}

// --- MTimeGraph ----------------------------------------------------------------------------------

MTimeGraph::MTimeGraph(const MString& name) : MMeterBase(name)
{
    fLayer.SetName(name);
}

MTimeGraph::~MTimeGraph()
{
    // The control holds the layer as an overlay; it must not outlive us there.
    if (MGraphEditor* owner = fLayer.GetOwner())
        owner->RemoveGraph(&fLayer);
}

void MTimeGraph::UpdateGraph()
{
    const bool enabled = !fContainer || fContainer->fEnabled;
    fLayer.SetFlag(MGraph::kVisible, enabled && fVisible && fEnabled);
    if (!enabled)
        return;
    fLayer.SetOpacity(fAlpha);
    fLayer.SetOwnColor(fColor);
    fLayer.fDrawingStyle = fDrawingStyle;
    // A missing source puts the baseline at value 0.
    fLayer.fBaseValue = fSource ? fSource->fInitialValue : 0.0;
}

void MTimeGraph::SetVisible(bool visible)
{
    fVisible = visible;
}

void MTimeGraph::ClearSourceHistory()
{
    if (fSource)
        fSource->ClearHistory();
}

void MTimeGraph::Store(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    // When writing, default values are removed rather than written, so a stored item only lists
    // what differs.
    if (context.IsWriting()) {
        if (fVisible)
            item.RemoveAttribute("Visible");
        else
            item.SetAttribute("Visible", 0);
        // 0.8 as the float holds it is the default.
        if (std::fabs(static_cast<double>(fAlpha) - static_cast<double>(0.8f)) >= 1e-20)
            item.SetAttribute("Alpha", fAlpha);
        else
            item.RemoveAttribute("Alpha");
        item.SetAttribute("Color", MColor::ToHexText(fColor));
        MMeterBase::Store(context);
        return;
    }
    // A missing Visible attribute counts as visible.
    fVisible = !item.FindAttribute("Visible") || item.GetAttribute("Visible", MString()).ToInteger(10) != 0;
    double alpha = item.FindAttribute("Alpha") ? item.GetAttribute("Alpha", MString()).ToDouble() : 0.8;
    // A non-finite alpha falls back to the default before being clamped to 0..1.
    if (!std::isfinite(alpha))
        alpha = 0.8;
    fAlpha = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
    if (item.FindAttribute("Color"))
        MColor::FromHexText(fColor, item.GetAttribute("Color", MString()));
    MMeterBase::Store(context);
}

void MTimeGraph::AttachToGraph(MGraphEditor* control)
{
    if (control)
        control->AddGraph(&fLayer, false);
}

void MTimeGraph::PrepareWidth(int32_t width, MSynchronizer* lock)
{
    if (fSource)
        fSource->ReserveHistory(width, lock);
    // Reserving here lets GetHistory fill fValues at this width without growing it.
    fValues.reserve(width);
}

void MTimeGraph::Update(int32_t width)
{
    if (!fSource)
        return;
    fSource->SetHistoryLength(width);
    fStartIndex = fSource->GetHistory(fValues);
    Unroll(fValues, fStartIndex, fLayer.fDrawing);
}

void MTimeGraph::Unroll(const std::vector<float>& values, int32_t start, std::vector<float>& drawing)
{
    if (values.empty()) {
        // An empty history becomes a single zero, so the layer still has a point to draw.
        drawing.assign(1, 0.0f);
        return;
    }
    // Rotates the values so the oldest comes first. For [a,b,c,d] with start 1, the result is
    // [b,c,d,a]. A start outside the range is clamped.
    const size_t first = static_cast<size_t>(std::clamp(start, int32_t(0), static_cast<int32_t>(values.size())));
    drawing.assign(values.begin() + first, values.end());
    drawing.insert(drawing.end(), values.begin(), values.begin() + first);
}

// --- The position line ------------------------------------------------------------------------

TimeGraphPosGraphType::TimeGraphPosGraphType()
{
    SetOpacity(1.0f);
    // Hidden until something makes it visible; a negative position also draws nothing.
    SetFlag(kVisible, false);
}

void TimeGraphPosGraphType::Paint(MGraphEditor* editor, MDrawer* drawer)
{
    if (!editor || !drawer || fPosition < 0)
        return;
    const MRectT<int> area = editor->GetGraphRect();
    MColor colour = GetColor(editor, drawer);
    // Scales alpha to roughly 120/256 of its value. For example, 255 becomes (30600 + 120) / 256 =
    // 120.
    colour.alpha = static_cast<uint8_t>((colour.alpha * 120 + 120) / 256);
    MColor clear = colour;
    clear.alpha = 0;
    const int32_t x = area.x1 + fPosition;
    // A five-pixel gradient that runs from transparent at x - 5 to the colour at the position
    // column.
    drawer->FillRectangleGradient({x - 5, area.y1, x, area.y2}, clear, colour, 0, MColorOp::Alphablend);
}

}  // namespace MMeters
