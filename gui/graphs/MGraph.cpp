/*
 * Implements the shared graph basics: colour and opacity resolution, default ranges, detaching
 * from the owning editor on destruction, the overlay control that repaints one graph, and the axis
 * mapping setup.
 */
#include "gui/graphs/MGraph.h"

#include <algorithm>

#include "graphics/MDrawer.h"
#include "gui/MControlInvalidator.h"
#include "gui/graphs/MGraphEditor.h"

namespace {

// min(255, alpha x opacity) truncated, 0 for a negative product, then never 0.
uint8_t GraphScaledAlpha(uint8_t alpha, float opacity)
{
    const double product = static_cast<double>(alpha) * opacity;
    const int32_t scaled = product <= 0 ? 0 : static_cast<int32_t>(std::min(255.0, product));
    // For example, alpha 200 at opacity 0.5 gives 100, and opacity 0 gives 0, which is raised to
    // 1.
    return static_cast<uint8_t>(std::max(scaled, 1));
}

} // namespace

MGraph::~MGraph()
{
    if (fOwner)
        fOwner->RemoveGraph(this);
}

MColor MGraph::GetColor(MGraphEditor*, MDrawer* drawer)
{
    MColor color = fOwnColor;
    // An own colour with alpha 0 defers to the drawer's colour at the colour index; without a
    // drawer, the own colour is kept.
    if (color.alpha == 0 && drawer)
        color = drawer->GetColor(static_cast<int32_t>(fColorIndex));
    color.alpha = GraphScaledAlpha(color.alpha, fOpacity);
    return color;
}

void MGraph::GetRanges(double& minimumX, double& maximumX, double& minimumY, double& maximumY)
{
    minimumX = 0;
    maximumX = 1;
    minimumY = 0;
    maximumY = 1;
}

MGraph::MOverlayPainter::MOverlayPainter(MGraphEditor* editor, MGraph* graph)
    : MControl(editor, MString()), fGraph(graph), fEditor(editor), fInvalidator(nullptr)
{
    SetControlType(1); // "nobackground"
    SetFlag(MControlFlag::Overlay);
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::AutoDetectMinimalSize, false);
    SetFlag(MControlFlag::StyleSize, false);
    // The invalidator belongs to this painter and is deleted in its destructor.
    fInvalidator = new MControlInvalidator(this);
}

MGraph::MOverlayPainter::~MOverlayPainter()
{
    delete fInvalidator;
    // The graph's pointer is cleared only if it still names this painter, so a newer painter is
    // left in place.
    if (fGraph && fGraph->GetOverlayPainter() == this)
        fGraph->SetOverlayPainter(nullptr);
}

void MGraph::MOverlayPainter::Paint(MDrawer* drawer)
{
    if (!fGraph || !drawer)
        return;
    const MRectT<int>& overlay = fEditor->GetOverlayRect();
    // Shifting by the overlay's origin lets the graph keep painting in editor coordinates.
    MDrawer shifted(drawer, {-overlay.x1, -overlay.y1});
    fGraph->Paint(fEditor, &shifted);
}

void MGraphAxisMapping::Set(double from, double to, double pixelFrom, double pixelTo)
{
    offset = -from;
    base = pixelFrom;
    const double values = to - from;
    const double pixels = pixelTo - pixelFrom;
    // An empty span gives a scale of 0 instead of a division by zero. For 0..10 over pixels
    // 100..200, scale is 10, inverse scale is 0.1, and value 5 maps to pixel 150.
    scale = values != 0 ? pixels / values : 0.0;
    inverseScale = pixels != 0 ? values / pixels : 0.0;
}
