/*
 * Implements a plotting control that hosts a list of graphs and draws frame lines, grid lines,
 * axis labels, optional diagonals, a crosshair, hint boxes and a zoom selection around a plot
 * rectangle. It also routes mouse and key input to the graphs and to two zoomers. The view is kept
 * as fractions from 0 to 1 of the value ranges fMinX..fMaxX and fMinY..fMaxY. The zoomers drive
 * these fractions through OnZoomersChanged, which then tells every graph the view changed.
 * UpdatePlacement must run before painting or hit testing, because it derives fGraphRect from the
 * client rectangle and the axis margins, and every pixel conversion depends on that rectangle.
 * Each Paint rebuilds the snap lists from the grid lines it draws and clears the hint, so a graph
 * can set a hint with SetHint while it paints.
 */
#include "gui/graphs/MGraphEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/MSortOperations.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"
#include "gui/MContentDrawing.h"
#include "gui/MControlFlagScope.h"
#include "gui/MControlInvalidator.h"
#include "gui/MControlXmlLoader.h"
#include "gui/MDocumentation.h"
#include "gui/MLayouts.h"
#include "gui/MRects.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MZoomer.h"
#include "gui/graphs/MGraph.h"
#include "io/MXMLItem.h"
#include "values/MValueTexts.h"

namespace {

// Single-line label formats, all vertically centred, for left, centred and right alignment.
constexpr uint8_t kGraphLabelLeft = kTextAlignLeft | kTextVerticalCenter | kTextSingleLine;
constexpr uint8_t kGraphLabelCentred = kTextAlignCenter | kTextVerticalCenter | kTextSingleLine;
constexpr uint8_t kGraphLabelRight = kTextAlignRight | kTextVerticalCenter | kTextSingleLine;
constexpr uint8_t kGraphHintFormat = kTextAlignLeft;
constexpr int32_t kGraphZoomerButtons = MZoomer::kZoomInButton | MZoomer::kZoomOutButton | MZoomer::kZoomDefaultButton;
// Cursor codes returned by HitTest.
constexpr int32_t kGraphCursorArrow = 0;
constexpr int32_t kGraphCursorCross = 2;
constexpr int32_t kGraphCursorMove = 9;

// Scales the alpha by weight/256, adding weight so that full alpha maps exactly to the weight:
// alpha 255 with weight 50 gives (12750 + 50) / 256 = 50.
MColor GraphAlpha(MColor color, int32_t weight)
{
    color.alpha = static_cast<uint8_t>((color.alpha * weight + weight) / 256);
    return color;
}

// One-pixel pen that alpha-blends, used for every axis, grid and crosshair line here.
MDrawColor GraphPen(MColor color) { return MDrawColor{color, MColorOp::Alphablend, 1}; }

MString GraphTranslate(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), text, MString());
}

} // namespace

// The three colours of the axes, from the style's colour 1 for the paint state.
struct MGraphEditor::AxisColors {
    // text is used for the frame lines and labels, strong for major grid lines and diagonals, and
    // weak for subdivision lines.
    MColor text;
    MColor strong;
    MColor weak;
    // May stay null; own labels are drawn only when a font was found.
    MFont* font = nullptr;
};

// Every axis starts with PercentText and the point hint starts with PointText. Both zoomers sit in
// a corner layout and cover 0 to 1, the same fraction space as the view. Only the X zoomer writes
// straight into the visible range. The Y range is read back and flipped in OnZoomersChanged,
// because the vertical zoomer runs top-down.
MGraphEditor::MGraphEditor(MControl* parent, const MString& id)
    : MControl(parent, id), fXText(&PercentText), fYText(&PercentText), fY2Text(&PercentText), fPointText(&PointText)
{
    SetControlType(4);
    ApplyStyleDefaults();
    auto* corner = new MLayoutCorner(this);
    fZoomerX = new MZoomer(this, "ZoomerX", MScrollBar::kHorizontal, kGraphZoomerButtons, 0.0, 1.0, 1e-8);
    corner->PlaceControl(fZoomerX, 7);
    fZoomerY = new MZoomer(this, "ZoomerY", MScrollBar::kVertical, kGraphZoomerButtons, 0.0, 1.0, 1e-8);
    corner->PlaceControl(fZoomerY, 5);
    // The X zoomer writes fVisibleXFrom and fVisibleXTo itself; OnZoomersChanged then sets them
    // again from the zoomer.
    fZoomerX->SetTargets(&fVisibleXFrom, &fVisibleXTo);
    fZoomerX->OnChange.AddHandler(this, &MGraphEditor::OnZoomersChanged);
    fZoomerY->OnChange.AddHandler(this, &MGraphEditor::OnZoomersChanged);
    // Created here and deleted in the destructor; InvalidateFromAnyThread goes through it.
    fInvalidator = new MControlInvalidator(this);
}

MGraphEditor::~MGraphEditor()
{
    // The overlay painters are children and die with the editor.
    for (MGraph* graph : fGraphs) {
        // Only graphs this editor owns are detached, and their painters are only unhooked, never
        // deleted here.
        if (graph->GetOwner() == this) {
            graph->SetOwner(nullptr);
            graph->SetOverlayPainter(nullptr);
        }
    }
    fGraphs.Clear(false, true);
    delete fInvalidator;
}

// Appends under the write lock and makes this editor the owner. With takeRanges, the value ranges
// are copied only from the first graph added; later graphs never change them. An overlay painter
// is created only in GPU mode 0, for graphs that ask for their own overlay and have none yet. It
// covers fOverlayRect, whose size counts both edges: x1 10 and x2 109 give a width of 100. The
// graph is then told about the current view.
void MGraphEditor::AddGraph(MGraph* graph, bool takeRanges)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fGraphs.Add(graph);
    graph->SetOwner(this);
    if (takeRanges && fGraphs.GetCount() == 1)
        graph->GetRanges(fMinX, fMaxX, fMinY, fMaxY);
    MWindows* windows = MWindows::Get();
    if (windows && windows->GetGPUMode() == 0 && graph->HasFlag(MGraph::kOwnOverlay) && !graph->GetOverlayPainter()) {
        auto* painter = new MGraph::MOverlayPainter(this, graph);
        graph->SetOverlayPainter(painter);
        painter->SetPosition({fOverlayRect.x1, fOverlayRect.y1});
        painter->StoreSize({fOverlayRect.x2 + 1 - fOverlayRect.x1, fOverlayRect.y2 + 1 - fOverlayRect.y1});
    }
    graph->OnViewChanged(this);
    Invalidate();
}

// A graph that is not in the list is ignored. The overlay painter is deleted only when this editor
// is the graph's owner.
void MGraphEditor::RemoveGraph(MGraph* graph)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t index = IndexOfPointer(fGraphs, graph);
    if (index < 0)
        return;
    if (graph->GetOwner() == this) {
        graph->SetOwner(nullptr);
        MGraph::MOverlayPainter* painter = graph->GetOverlayPainter();
        graph->SetOverlayPainter(nullptr);
        delete painter;
    }
    fGraphs.RemoveAt(index, false, false);
    Invalidate();
}

// When deleteOverlays is false, the painters are only unhooked from their graphs and stay alive.
void MGraphEditor::RemoveAllGraphs(bool deleteOverlays)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    for (MGraph* graph : fGraphs) {
        if (graph->GetOwner() != this)
            continue;
        graph->SetOwner(nullptr);
        MGraph::MOverlayPainter* painter = graph->GetOverlayPainter();
        graph->SetOverlayPainter(nullptr);
        if (deleteOverlays)
            delete painter;
    }
    fGraphs.Clear(false, false);
    Invalidate();
}

// Passing null restores PercentText.
void MGraphEditor::SetXTextFunction(TextFunction function) { fXText = function ? function : &PercentText; }

void MGraphEditor::SetYTextFunction(TextFunction function) { fYText = function ? function : &PercentText; }

MString MGraphEditor::PercentText(double value) { return FormatPercent(value); }

// The value is a base-10 exponent, so 3 is shown as the frequency 1000.
MString MGraphEditor::LogFrequencyText(double value) { return FormatFrequency(std::pow(10.0, value)); }

// Maps 0..1 to -40..0 dB: 1 gives "0.00 dB" and 0.5 gives "-20.00 dB". The length from snprintf is
// clamped into the buffer, so a negative or truncated result never reads past it.
MString MGraphEditor::DecibelText(double value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.02f dB", 40 * value - 40);
    return MString::From8Bit(text, std::clamp(length, 0, int(sizeof text) - 1));
}

MString MGraphEditor::MillisecondText(double value) { return FormatMilliseconds(value); }

// X text and Y text on two lines.
MString MGraphEditor::PointText(MGraphEditor* editor, MVector2DT<double> point)
{
    return editor->XText(point.x) + "\n" + editor->YText(point.y);
}

// --- Coordinates ---------------------------------------------------------------

double MGraphEditor::PixelToFractionX(double x) const
{
    // Maps a pixel across fGraphRect linearly onto the visible X fractions. With x1 0, x2 200 and
    // visible 0.25..0.75, pixel 100 gives 0.5. A zero width yields fVisibleXFrom.
    const double width = fGraphRect.x2 - fGraphRect.x1;
    const double t = width != 0 ? (x - fGraphRect.x1) / width : 0.0;
    return fVisibleXFrom + t * (fVisibleXTo - fVisibleXFrom);
}

double MGraphEditor::PixelToFractionY(double y) const
{
    // Screen y grows downward, so the bottom edge y2 maps to fVisibleYFrom and the top edge to
    // fVisibleYTo.
    const double height = fGraphRect.y2 - fGraphRect.y1;
    const double t = height != 0 ? (fGraphRect.y2 - y) / height : 0.0;
    return fVisibleYFrom + t * (fVisibleYTo - fVisibleYFrom);
}

// Spreads the whole value range over the whole rectangle, without any visible fractions. With x1
// 0, x2 100 and a range of 0..10, the value 2.5 maps to x 25. Y is flipped so minY lands on y2. A
// zero span maps to the left or bottom edge.
MVector2DT<double> MapValueToScreen(const MRectT<int>& rect, double minX, double maxX, double minY, double maxY,
                                    MVector2DT<double> value)
{
    const double spanX = maxX - minX, spanY = maxY - minY;
    const double fractionX = spanX != 0 ? (value.x - minX) / spanX : 0.0;
    const double fractionY = spanY != 0 ? (value.y - minY) / spanY : 0.0;
    return {rect.x1 + (rect.x2 - rect.x1) * fractionX, rect.y2 - (rect.y2 - rect.y1) * fractionY};
}

// Normalises the corners so dragging in any direction gives a valid band. The fill uses the colour
// at weight 50, and the outline uses the same colour fully opaque.
void PaintSelectionRectangle(MDrawer& drawer, MVector2DT<int> corner1, MVector2DT<int> corner2, int32_t stdColor)
{
    const MRectT<int> band{std::min(corner1.x, corner2.x), std::min(corner1.y, corner2.y),
                           std::max(corner1.x, corner2.x), std::max(corner1.y, corner2.y)};
    const MColor color = drawer.GetColor(stdColor);
    MColor outline = color;
    outline.alpha = 255;
    drawer.FillRectangle(band, GraphAlpha(color, 50), MColorOp::Alphablend);
    drawer.Rectangle(band, outline, MColorOp::Alphablend);
}

MVector2DT<double> MGraphEditor::ValueToScreen(MVector2DT<double> value) const
{
    return MapValueToScreen(fGraphRect, fMinX, fMaxX, fMinY, fMaxY, value);
}

// Unlike ValueToScreen, this goes through the visible fractions, so zooming is included.
MVector2DT<double> MGraphEditor::PixelToValue(MVector2DT<int> pixel) const
{
    return {fMinX + (fMaxX - fMinX) * PixelToFractionX(pixel.x), fMinY + (fMaxY - fMinY) * PixelToFractionY(pixel.y)};
}

// Inverse of PixelToFractionX; a zero visible span puts every fraction at the left edge.
double MGraphEditor::FractionToPixelX(double fraction) const
{
    const double span = fVisibleXTo - fVisibleXFrom;
    return fGraphRect.x1 + (fGraphRect.x2 - fGraphRect.x1) * (span != 0 ? (fraction - fVisibleXFrom) / span : 0.0);
}

double MGraphEditor::FractionToPixelY(double fraction) const
{
    const double span = fVisibleYTo - fVisibleYFrom;
    return fGraphRect.y2 - (fGraphRect.y2 - fGraphRect.y1) * (span != 0 ? (fraction - fVisibleYFrom) / span : 0.0);
}

// Message coordinates are window-based, so the control origin is subtracted before converting.
MVector2DT<double> MGraphEditor::MouseFractions(const MGUIMessage& message) const
{
    const MVector2DT<int> origin = GetOrigin();
    return {PixelToFractionX(message.x - origin.x), PixelToFractionY(message.y - origin.y)};
}

// --- Snapping -------------------------------------------------------------------

void MGraphEditor::PrepareSnapList(MArray<double>& list, bool& prepared)
{
    // Runs at most once per paint, because Paint resets the prepared flag. An empty list stays
    // empty, so snapping passes fractions through unchanged when no grid lines were recorded.
    if (prepared)
        return;
    prepared = true;
    if (list.IsEmpty())
        return;
    // The edges of the whole range become snap targets too. The sort is needed for the floor
    // search in Snap.
    list.Add(0.0);
    list.Add(1.0);
    QuickSort(list, 0, list.GetCount() - 1);
}

double MGraphEditor::Snap(MArray<double>& list, bool& prepared, double fraction)
{
    if (list.IsEmpty())
        return fraction;
    PrepareSnapList(list, prepared);
    // The line at or below the fraction (the first one below them all), then
    // the nearer of it and the next.
    const double* lines = list.GetData();
    // The comparator returns the sign of lines[i] - fraction. With lines {0, 0.25, 0.5, 1} and
    // fraction 0.3, below is the index of 0.25; 0.05 is less than 0.2, so the result is 0.25. An
    // exact tie goes to the upper line.
    const int32_t below = FindFloorIndexBy(0, list.GetCount() - 1, false, [lines, fraction](int32_t i) {
        return (lines[i] > fraction) - (lines[i] < fraction);
    });
    // A fraction past the last line, such as 1.2, snaps to that last line, 1.
    if (below + 1 >= list.GetCount())
        return list[below];
    const double lower = list[below];
    const double upper = list[below + 1];
    return fraction - lower < upper - fraction ? lower : upper;
}

// Uses the X grid lines recorded by the last paint.
double MGraphEditor::SnapX(double fraction) { return Snap(fSnapX, fSnapXPrepared, fraction); }

double MGraphEditor::SnapY(double fraction) { return Snap(fSnapY, fSnapYPrepared, fraction); }

// --- View ---------------------------------------------------------------------------

void MGraphEditor::InvalidateFromAnyThread() { fInvalidator->InvalidateAll(); }

// Called after every view change so the graphs can recompute anything that depends on it.
void MGraphEditor::NotifyViewChanged()
{
    for (MGraph* graph : fGraphs)
        graph->OnViewChanged(this);
}

// Pulls the view from both zoomers. The Y view is flipped out of the zoomer's top-down space:
// start 0.2 with size 0.3 gives visible Y 0.5..0.8.
void MGraphEditor::OnZoomersChanged(MOnNotifyParams*)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fVisibleXFrom = fZoomerX->GetViewStart();
    fVisibleXTo = fZoomerX->GetViewStart() + fZoomerX->GetViewSize();
    fVisibleYFrom = 1 - fZoomerY->GetViewStart() - fZoomerY->GetViewSize();
    fVisibleYTo = 1 - fZoomerY->GetViewStart();
    Actualise();
    NotifyViewChanged();
}

void MGraphEditor::ZoomAt(MVector2DT<int> point, bool in)
{
    // The Y zoomer runs top-down.
    const double x = PixelToFractionX(point.x);
    // Converts to the zoomer's top-down fraction.
    const double y = 1 - PixelToFractionY(point.y);
    // Only axes whose zoomer is shown are zoomed; the view is then re-read from both zoomers.
    if (HasOption(ShowZoomerX))
        in ? fZoomerX->ZoomInAt(false, x) : fZoomerX->ZoomOutAt(false, x);
    if (HasOption(ShowZoomerY))
        in ? fZoomerY->ZoomInAt(false, y) : fZoomerY->ZoomOutAt(false, y);
    OnZoomersChanged();
}

// --- Size and placement -------------------------------------------------------------

MRectT<int> MGraphEditor::GetAxisMargins()
{
    // Returns margins, not a rectangle: x1 is left, y1 top, x2 right and y2 bottom. A column width
    // of 40 with no style gives a left margin of 45. A bottom label row takes 12 scaled pixels
    // plus 5. Without a style, values are left unscaled.
    MStyle* style = GetStyle();
    const auto scaleY = [style](int32_t value) { return style ? style->ScaleY(value) : value; };
    const auto scaleX = [style](int32_t value) { return style ? style->ScaleX(value) : value; };
    return {HasOption(ShowLabelsY) ? scaleY(fLabelColumnWidth) + 5 : 5, 5,
            HasOption(ShowLabelsRightY) ? scaleY(fLabelColumnWidth) + 5 : 5,
            HasOption(ShowLabelsX) ? scaleX(12) + 5 : 5};
}

// Leaves at least 60 by 30 pixels for the plot. With no labels, all margins are 5, giving 70 by
// 40.
void MGraphEditor::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    const MRectT<int> margins = GetAxisMargins();
    width = 60 + margins.x1 + margins.x2;
    height = 30 + margins.y1 + margins.y2;
}

// Adds 96 to both minimal sizes, so the no-label case gives 166 by 136.
void MGraphEditor::GetCurrentContentSize(int32_t& width, int32_t& height)
{
    GetMinimalContentSize(width, height);
    width += 96;
    height += 96;
}

void MGraphEditor::UpdatePlacement()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The zoomers' visibility counts in this placement's layout already.
    fZoomerX->SetVisible(HasOption(ShowZoomerX));
    fZoomerY->SetVisible(HasOption(ShowZoomerY));
    MControl::UpdatePlacement();
    const MRectT<int> margins = GetAxisMargins();
    const MRectT<int>& client = GetClientRect();
    // The plot sits inside the margins, and the frame is 2 pixels outside it. The overlay area
    // runs from the frame's left edge to the client's right edge and from the client's top edge to
    // the frame's bottom edge.
    fGraphRect = {client.x1 + margins.x1, client.y1 + margins.y1, client.x2 - margins.x2, client.y2 - margins.y2};
    fFrameRect = {fGraphRect.x1 - 2, fGraphRect.y1 - 2, fGraphRect.x2 + 2, fGraphRect.y2 + 2};
    fOverlayRect = {fFrameRect.x1, client.y1, client.x2, fFrameRect.y2};
    // Graphs are told about the new geometry, and overlay painters are moved and resized to match,
    // using the same inclusive size as AddGraph.
    for (MGraph* graph : fGraphs) {
        graph->OnViewChanged(this);
        if (MGraph::MOverlayPainter* painter = graph->GetOverlayPainter()) {
            painter->SetPosition({fOverlayRect.x1, fOverlayRect.y1});
            painter->StoreSize({fOverlayRect.x2 + 1 - fOverlayRect.x1, fOverlayRect.y2 + 1 - fOverlayRect.y1});
        }
    }
}

// --- Painting ------------------------------------------------------------------------

void MGraphEditor::Paint(MDrawer* drawer)
{
    // An inverted rectangle means the control is smaller than its margins, so nothing is painted.
    if (fGraphRect.x2 < fGraphRect.x1 || fGraphRect.y2 < fGraphRect.y1)
        return;
    OnBeforePaint.Fire(MOnNotifyParams(nullptr, this));
    AxisColors colors;
    const MColor base = drawer->GetColor(1);
    colors.text = GraphAlpha(base, 150);
    MColor contrast = base;
    MColor::MakeContrasting(contrast);
    colors.strong = GraphAlpha(contrast, 120);
    colors.weak = GraphAlpha(contrast, 50);
    colors.font = drawer->GetFont(3);
    if (HasOption(ShowAxisLines)) {
        drawer->Line({fGraphRect.x1, fGraphRect.y2}, {fGraphRect.x2, fGraphRect.y2}, GraphPen(colors.text));
        drawer->Line({fGraphRect.x1, fGraphRect.y1}, {fGraphRect.x1, fGraphRect.y2}, GraphPen(colors.text));
    }
    // The snap lists are cleared before the axes paint, so they hold only this paint's grid lines
    // until the next paint.
    fSnapX.Clear(false, false);
    fSnapY.Clear(false, false);
    fSnapXPrepared = false;
    fSnapYPrepared = false;
    {
        MSynchronizerGuard axisGuard(fAxisLock);
        PaintAxis(drawer, colors, false);
        PaintAxis(drawer, colors, true);
        PaintAxisY2(drawer, colors);
    }
    const MRectT<int> saved = drawer->GetClipRect();
    // The diagonals are clipped to the plot, and the previous clip is restored afterwards.
    drawer->SetClipRect(Intersect(saved, fGraphRect));
    const auto diagonal = [&](double x1, double y1, double x2, double y2) {
        drawer->Line({GraphPixel(FractionToPixelX(x1)), GraphPixel(FractionToPixelY(y1))},
                     {GraphPixel(FractionToPixelX(x2)), GraphPixel(FractionToPixelY(y2))}, GraphPen(colors.strong));
    };
    if (HasOption(ShowRisingDiagonal))
        diagonal(fMinX, fMinY, fMaxX, fMaxY);
    if (HasOption(ShowFallingDiagonal))
        diagonal(fMinX, fMaxY, fMaxX, fMinY);
    drawer->SetClipRect(saved);

    // Cleared so that only a hint set by a graph during PaintGraphs below replaces the
    // value-at-mouse hint.
    fHintText = MString();
    PaintGraphs(drawer);

    const MVector2DT<int> mouse = GetMousePositionInControl();
    const bool mouseInside = GraphRectContains(fGraphRect, mouse);
    if (HasOption(ShowCrosshair) && mouseInside) {
        const MColor cross = GraphAlpha(drawer->GetColor(1), 80);
        drawer->Line({fGraphRect.x1, mouse.y}, {fGraphRect.x2, mouse.y}, GraphPen(cross));
        drawer->Line({mouse.x, fGraphRect.y1}, {mouse.x, fGraphRect.y2}, GraphPen(cross));
    }
    if (fHintText.IsEmpty()) {
        if (HasOption(ShowValueAtMouse) && mouseInside) {
            // Same mapping as PixelToValue, using the control-local mouse position.
            const MVector2DT<double> value{fMinX + PixelToFractionX(mouse.x) * (fMaxX - fMinX),
                                           fMinY + PixelToFractionY(mouse.y) * (fMaxY - fMinY)};
            DrawHint(drawer, PointTextOf(value), drawer->GetColor(1), {kHintAtMouse, kHintAtMouse});
        }
    } else {
        DrawHint(drawer, fHintText, fHintColor, fHintPosition);
    }
    // The selection is stored as fractions and converted on each paint, so it follows any change
    // of view during the drag.
    if (HasOption(DraggingZoomRect)) {
        PaintSelectionRectangle(*drawer,
                                {GraphPixelRounded(FractionToPixelX(fSelectionX1)),
                                 GraphPixelRounded(FractionToPixelY(fSelectionY1))},
                                {GraphPixelRounded(FractionToPixelX(fSelectionX2)),
                                 GraphPixelRounded(FractionToPixelY(fSelectionY2))},
                                4);
    }
}

void MGraphEditor::PaintAxis(MDrawer* drawer, const AxisColors& colors, bool vertical)
{
    const MRectT<int>& g = fGraphRect;
    const MRectT<int>& client = GetClientRect();
    // Label strip: for the vertical axis, left of the plot up to 4 pixels before it; for the
    // horizontal axis, from just below the plot to the client's bottom edge.
    const MRectT<int> box = vertical ? MRectT<int>{client.x1, g.y1, g.x1 - 4, g.y2}
                                     : MRectT<int>{g.x1, g.y2 + 1, g.x2, client.y2};
    MAxisRenderer* renderer = vertical ? (fPreferredYRenderer ? fPreferredYRenderer : fYRenderer)
                                       : (fPreferredXRenderer ? fPreferredXRenderer : fXRenderer);
    const double from = vertical ? fVisibleYFrom : fVisibleXFrom;
    const double to = vertical ? fVisibleYTo : fVisibleXTo;
    const int32_t spacing = vertical ? fLabelSpacingY : fLabelSpacingX;
    const int32_t otherSpacing = vertical ? fLabelSpacingX : fLabelSpacingY;
    const int32_t subdivisions = vertical ? fGridSubdivisionsY : fGridSubdivisionsX;
    MArray<double>& snap = vertical ? fSnapY : fSnapX;
    const MColor* lineColors[] = {&colors.weak, &colors.strong};
    // A grid line across the graph rectangle at a pixel along the axis.
    const auto gridLine = [&](int32_t pixel, bool strong) {
        if (vertical)
            drawer->Line({g.x1, pixel}, {g.x2, pixel}, GraphPen(*lineColors[strong]));
        else
            drawer->Line({pixel, g.y1}, {pixel, g.y2}, GraphPen(*lineColors[strong]));
    };
    const auto pixelOf = [&](double fraction) {
        return GraphPixel(vertical ? FractionToPixelY(fraction) : FractionToPixelX(fraction));
    };
    // Falls back to evenly spaced labels and grid lines when there is no renderer or the visible
    // span is 0.1 or less; this comparison also catches NaN. This path adds nothing to the snap
    // list.
    if (!renderer || !(to - from > 0.1)) {
        const int32_t length = vertical ? g.y2 + 1 - g.y1 : g.x2 + 1 - g.x1;
        if (HasOption(vertical ? ShowLabelsY : ShowLabelsX) && colors.font)
            PaintOwnLabels(drawer, colors, box, vertical);
        if (spacing <= 0 || otherSpacing <= 0)
            return;
        const int32_t lines = std::max(1, spacing / otherSpacing) * (length / spacing) * subdivisions;
        for (int32_t i = 1; i < lines; ++i)
            gridLine(vertical ? g.y2 - i * length / lines : g.x1 + i * length / lines,
                     subdivisions > 0 && i % subdivisions == 0);
        return;
    }
    MAxisLayout layout;
    // A renderer's labels keep their units' case ("dB", "1k"), as on a static axis.
    const MControlFlagScope labelCase(this, MControlFlag::UpperCase, false);
    renderer->ComputeLabels(*drawer, box, vertical ? 2 : 1, layout,
                            MAxisPaintParams{vertical ? fVerticalLabelGap : 10, 1, 0, 2}, from, to);
    const MRectT<int> saved = drawer->GetClipRect();
    // The clip spans the label strip and the plot, so labels and grid lines share one clip.
    drawer->SetClipRect(Intersect(saved, vertical ? MRectT<int>{box.x1, box.y1, g.x2, box.y2}
                                                  : MRectT<int>{box.x1, g.y1, box.x2, box.y2}));
    const int32_t count = layout.labels.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const MAxisLayout::Label& label = layout.labels[i];
        // Vertical labels are drawn whenever a renderer exists; horizontal ones only with
        // ShowLabelsX.
        if (vertical || HasOption(ShowLabelsX))
            DrawContent(label.text, *drawer, label.rect);
        // The first and last labels sit at the view edges, so only inner labels get strong lines
        // and snap entries.
        if (i > 0 && i < count - 1) {
            gridLine(pixelOf(label.value), true);
            snap.Add(label.value);
        }
    }
    if (layout.ticks.IsEmpty()) {
        // Without renderer ticks, each gap between labels is split evenly. Labels at 0.2 and 0.4
        // with 4 subdivisions add weak lines at 0.25, 0.3 and 0.35.
        for (int32_t i = 0; i + 1 < count && subdivisions > 0; ++i) {
            const double f0 = layout.labels[i].value;
            const double f1 = layout.labels[i + 1].value;
            for (int32_t j = 1; j < subdivisions; ++j) {
                const double f = f0 + (f1 - f0) * j / subdivisions;
                gridLine(pixelOf(f), false);
                snap.Add(f);
            }
        }
    } else {
        for (const MAxisLayout::Tick& tick : layout.ticks) {
            gridLine(pixelOf(tick.value), false);
            snap.Add(tick.value);
        }
    }
    drawer->SetClipRect(saved);
}

void MGraphEditor::PaintOwnLabels(MDrawer* drawer, const AxisColors& colors, const MRectT<int>& box, bool vertical)
{
    const MRectT<int>& g = fGraphRect;
    // a and b are the values at the visible edges. With range 0..100 and visible 0.25..0.75, they
    // are 25 and 75.
    const double minimum = vertical ? fMinY : fMinX;
    const double span = (vertical ? fMaxY : fMaxX) - minimum;
    const double a = minimum + span * (vertical ? fVisibleYFrom : fVisibleXFrom);
    const double b = minimum + span * (vertical ? fVisibleYTo : fVisibleXTo);
    const TextFunction text = vertical ? fYText : fXText;
    const int32_t spacing = vertical ? fLabelSpacingY : fLabelSpacingX;
    const int32_t length = vertical ? g.y2 + 1 - g.y1 : g.x2 + 1 - g.x1;
    // Vertically: right-aligned, the first at the bottom and the last at the top.
    const uint8_t first = vertical ? uint8_t(kTextAlignRight | kTextSingleLine | kTextBottom) : kGraphLabelLeft;
    const uint8_t last = vertical ? uint8_t(kTextAlignRight | kTextSingleLine) : kGraphLabelRight;
    drawer->AlignedTextOut(*colors.font, box, text(a), first, colors.text, MColorOp::Alphablend);
    drawer->AlignedTextOut(*colors.font, box, text(b), last, colors.text, MColorOp::Alphablend);
    // With length 400 and spacing 100, n is 4, so inner labels 37.5, 50 and 62.5 sit 100, 200 and
    // 300 pixels in. Vertical labels get a 20-pixel band, and horizontal ones a band twice the
    // spacing wide.
    const int32_t n = spacing > 0 ? length / spacing : 0;
    for (int32_t i = 1; i < n; ++i) {
        const MString label = text(a + i * (b - a) / n);
        if (vertical) {
            const int32_t y = g.y2 - i * length / n;
            drawer->AlignedTextOut(*colors.font, {box.x1, y - 10, box.x2, y + 10}, label, kGraphLabelRight,
                                   colors.text, MColorOp::Alphablend);
        } else {
            const int32_t x = g.x1 + i * length / n;
            drawer->AlignedTextOut(*colors.font, {x - spacing, box.y1, x + spacing, box.y2}, label,
                                   kGraphLabelCentred, colors.text, MColorOp::Alphablend);
        }
    }
}

void MGraphEditor::PaintAxisY2(MDrawer* drawer, const AxisColors& colors)
{
    const MRectT<int>& g = fGraphRect;
    const MRectT<int> box{g.x2 + 4, g.y1, GetClientRect().x2, g.y2};
    // A renderer draws only labels on the right, with no grid lines or snap entries, and it
    // ignores ShowLabelsRightY.
    MAxisRenderer* renderer = fPreferredY2Renderer ? fPreferredY2Renderer : fY2Renderer;
    if (renderer) {
        MAxisLayout layout;
        const MControlFlagScope labelCase(this, MControlFlag::UpperCase, false);
        renderer->ComputeLabels(*drawer, box, 2, layout, MAxisPaintParams{10, 1, 0, 2}, fVisibleYFrom, fVisibleYTo);
        for (const MAxisLayout::Label& label : layout.labels)
            DrawContent(label.text, *drawer, label.rect);
        return;
    }
    if (!HasOption(ShowLabelsRightY) || !colors.font || fLabelSpacingY <= 0)
        return;
    const int32_t height = g.y2 + 1 - g.y1;
    // The secondary range fMinY2..fMaxY2 follows the same visible Y fractions as the main axis.
    const double a = fMinY2 + (fMaxY2 - fMinY2) * fVisibleYFrom;
    const double b = fMinY2 + (fMaxY2 - fMinY2) * fVisibleYTo;
    const uint8_t left = kTextAlignLeft | kTextSingleLine;
    drawer->AlignedTextOut(*colors.font, box, Y2Text(a), left | kTextBottom, colors.text, MColorOp::Alphablend);
    drawer->AlignedTextOut(*colors.font, box, Y2Text(b), left, colors.text, MColorOp::Alphablend);
    const int32_t n = height / fLabelSpacingY;
    for (int32_t i = 1; i < n; ++i) {
        const int32_t y = g.y2 - i * height / n;
        drawer->AlignedTextOut(*colors.font, {box.x1, y - 10, box.x2, y + 10}, Y2Text(a + i * (b - a) / n),
                               kGraphLabelLeft, colors.text, MColorOp::Alphablend);
    }
}

void MGraphEditor::PaintGraphs(MDrawer* drawer)
{
    // Background graphs are painted first and foreground graphs over them. Within each pass the
    // list is walked backwards, so earlier-added graphs end up on top. Graphs with an overlay
    // painter are left to it.
    for (bool foreground : {false, true}) {
        for (int32_t i = fGraphs.GetCount() - 1; i >= 0; --i) {
            MGraph* graph = fGraphs[i];
            if (graph->IsVisible() && graph->HasFlag(MGraph::kForeground) == foreground &&
                !graph->GetOverlayPainter())
                graph->Paint(this, drawer);
        }
    }
}

// Kept only until the next Paint. An x of kHintAtMouse makes the box follow the mouse.
void MGraphEditor::SetHint(const MString& text, MColor color, MVector2DT<int> position)
{
    fHintText = text;
    fHintColor = color;
    fHintPosition = position;
}

MRectT<int> MGraphEditor::GetHintRect(const MString& text, MVector2DT<int> position, MVector2DT<int> mouse,
                                      MDrawer* drawer)
{
    int32_t width = 0;
    int32_t height = 0;
    if (MFont* font = drawer ? drawer->GetFont(-1) : nullptr)
        height = MTextMeasure::HeightForWidth(text, *font, kNoLimit, kGraphHintFormat, &width);
    width += 4;
    height += 4;
    const bool atMouse = position.x == kHintAtMouse;
    // At the mouse, the box is vertically centred on the pointer and starts 20 pixels to its
    // right.
    const MVector2DT<int> anchor = atMouse ? MVector2DT<int>{mouse.x, mouse.y - height / 2} : position;
    const int32_t shift = atMouse ? 20 : 0;
    const MRectT<int>& g = fGraphRect;
    MRectT<int> box;
    box.y1 = anchor.y <= g.y1 ? g.y1 + 1 : anchor.y;
    // A box that would pass the bottom is pinned above it, but never above the plot's top edge.
    if (box.y1 + height > g.y2) {
        box.y2 = g.y2 - 1;
        box.y1 = std::max(g.y2 - height - 2, g.y1 + 1);
    } else {
        box.y2 = box.y1 + height - 1;
    }
    box.x1 = std::max(anchor.x, g.x1) + shift;
    // When the box does not fit to the right, it flips to the left of the anchor. With g.x2 300,
    // mouse x 250 and width 80: x1 270 overflows, so x2 becomes 230 and x1 becomes 149.
    if (box.x1 + width <= g.x2) {
        box.x2 = box.x1 + width - 1;
    } else {
        box.x2 = std::min(anchor.x, g.x2) - shift;
        box.x1 = box.x2 - width - 1;
    }
    return box;
}

void MGraphEditor::DrawHint(MDrawer* drawer, const MString& text, MColor color, MVector2DT<int> position)
{
    MColor textColor = color;
    // A fully transparent colour means a contrasting default text colour.
    if (textColor.alpha == 0) {
        textColor = drawer->GetColor(1);
        MColor::MakeContrasting(textColor);
    }
    MColor box = textColor;
    MColor::MakeContrasting(box);
    // The box is grey, using luma weights 0.299, 0.587 and 0.114 in 16.16 fixed point. Pure red
    // (255, 0, 0) gives 76.
    const uint8_t grey = static_cast<uint8_t>((19595 * box.red + 38469 * box.green + 7471 * box.blue) / 65536);
    box.red = box.green = box.blue = grey;
    const MRectT<int> rect = GetHintRect(text, position, GetMousePositionInControl(), drawer);
    drawer->Rectangle(rect, box, MColorOp::Alphablend);
    drawer->FillRectangle({rect.x1 + 1, rect.y1 + 1, rect.x2 - 1, rect.y2 - 1}, GraphAlpha(box, 100),
                          MColorOp::Alphablend);
    if (MFont* font = drawer->GetFont(-1))
        drawer->AlignedTextOut(*font, {rect.x1 + 1, rect.y1 + 2, rect.x2 - 1, rect.y2 - 2}, text, kGraphHintFormat,
                               textColor, MColorOp::Alphablend);
}

// --- Messages ------------------------------------------------------------------------

int32_t MGraphEditor::OfferToGraphs(MGUIMessage& message)
{
    // The first interactive graph in list order that returns non-zero takes the message. With an
    // inverted plot rectangle, nothing is offered.
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (fGraphRect.x2 < fGraphRect.x1 || fGraphRect.y2 < fGraphRect.y1)
        return 0;
    for (int32_t i = 0; i < fGraphs.GetCount(); ++i) {
        MGraph* graph = fGraphs[i];
        if (graph->IsInteractive())
            if (const int32_t result = graph->OnMouse(this, message))
                return result;
    }
    return 0;
}

int32_t MGraphEditor::OnMessage(MGUIMessage& message)
{
    // The zoom and drag gestures need both zoomers shown. Kinds up to kMsgMouseMove are taken as
    // mouse messages, so this relies on the order of the message kinds.
    const bool zoomers = HasOption(ShowZoomerX) && HasOption(ShowZoomerY);
    const MVector2DT<int> origin = GetOrigin();
    const MVector2DT<int> local{message.x - origin.x, message.y - origin.y};
    const bool inside = GraphRectContains(fGraphRect, local);
    const bool alt = (message.modifiers & kModOption) != 0;
    if (zoomers && message.kind <= kMsgMouseMove) {
        switch (message.kind) {
        case kMsgLeftDown:
            if (alt && inside) {
                const MVector2DT<double> f = MouseFractions(message);
                fSelectionX1 = fSelectionX2 = f.x;
                fSelectionY1 = fSelectionY2 = f.y;
                // Alt starts a zoom rectangle, and Alt with Command starts a view drag. Both
                // corners begin at the pressed fraction.
                SetOption((message.modifiers & kModCommand) ? DraggingView : DraggingZoomRect);
                Invalidate();
                return 1;
            }
            break;
        case kMsgLeftUp: {
            Invalidate();
            SetOption(DraggingView, false);
            if (!HasOption(DraggingZoomRect))
                break;
            SetOption(DraggingZoomRect, false);
            const double x1 = std::min(fSelectionX1, fSelectionX2), x2 = std::max(fSelectionX1, fSelectionX2);
            const double y1 = std::min(fSelectionY1, fSelectionY2), y2 = std::max(fSelectionY1, fSelectionY2);
            // A degenerate rectangle ends the drag without zooming but still consumes the release.
            if (x2 - x1 < 1e-20 || y2 - y1 < 1e-20)
                return 1;
            // Y start is 1 - y2 because the zoomer runs top-down. Selection Y 0.2..0.6 gives size
            // 0.4 and start 0.4, which OnZoomersChanged turns back into visible 0.2..0.6.
            fZoomerX->SetViewSize(false, x2 - x1);
            fZoomerX->SetViewStart(false, x1);
            fZoomerY->SetViewSize(false, y2 - y1);
            fZoomerY->SetViewStart(false, 1 - y2);
            OnZoomersChanged();
            return 1;
        }
        case kMsgLeftDoubleClick:
            if (alt && inside)
                ZoomOutAt(local);
            break;
        case kMsgRightDoubleClick:
            if (alt && inside)
                ZoomInAt(local);
            break;
        case kMsgMouseMove:
            if (HasOption(ShowValueAtMouse) || HasOption(ShowCrosshair))
                Invalidate();
            if (HasOption(DraggingView)) {
                const MVector2DT<double> f = MouseFractions(message);
                // The view moves opposite to the mouse in X. The Y sign is reversed because the Y
                // zoomer runs top-down.
                fZoomerX->SetViewStart(false, fZoomerX->GetViewStart() + fSelectionX1 - f.x);
                fZoomerY->SetViewStart(false, f.y + fZoomerY->GetViewStart() - fSelectionY1);
                OnZoomersChanged();
                // The anchor is re-read after the view moved, so the next move is measured against
                // the view now shown.
                const MVector2DT<double> moved = MouseFractions(message);
                fSelectionX1 = moved.x;
                fSelectionY1 = moved.y;
                return 1;
            }
            if (HasOption(DraggingZoomRect)) {
                const MVector2DT<double> f = MouseFractions(message);
                fSelectionX2 = f.x;
                fSelectionY2 = f.y;
                Invalidate();
                return 1;
            }
            break;
        default: break;
        }
    }
    const int32_t result = OfferToGraphs(message);
    // Key messages handled by a graph stop here; other handled messages still reach the base
    // class.
    if (result) {
        if (message.kind >= kMsgKeyDown && message.kind <= kMsgCharacter)
            return result;
        MControl::OnMessage(message);
        return result;
    }
    // Reached only when no graph took the wheel; a negative wheel zooms out.
    if (message.kind == kMsgWheel) {
        if (message.wheel < 0)
            ZoomOutAt(local);
        else
            ZoomInAt(local);
        return 1;
    }
    const bool horizontalKey = message.key == kKeyLeft || message.key == kKeyRight;
    const bool verticalKey = message.key == kKeyUp || message.key == kKeyDown;
    // Arrow keys step the matching zoomer's scroll bar by one line, Left and Up towards the start.
    // Without that zoomer, the key goes to the base class.
    if (message.kind == kMsgKeyDown && (horizontalKey || verticalKey)) {
        MZoomer* zoomer = horizontalKey ? fZoomerX : fZoomerY;
        const bool shown = horizontalKey ? HasOption(ShowZoomerX) : HasOption(ShowZoomerY);
        if (!shown || !zoomer->GetScrollBar())
            return MControl::OnMessage(message);
        if (message.key == kKeyLeft || message.key == kKeyUp)
            zoomer->GetScrollBar()->LineUp(true);
        else
            zoomer->GetScrollBar()->LineDown(true);
        return 1;
    }
    // Arrow key releases are consumed to match the handled presses.
    if (message.kind == kMsgKeyUp && (horizontalKey || verticalKey))
        return 1;
    return MControl::OnMessage(message);
}

int32_t MGraphEditor::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // An active drag fixes the cursor before graphs are asked; -1 from a graph means no
    // preference.
    if (HasOption(DraggingView))
        return kGraphCursorMove;
    if (HasOption(DraggingZoomRect))
        return kGraphCursorCross;
    for (MGraph* graph : fGraphs) {
        if (!graph->IsInteractive())
            continue;
        const int32_t cursor = graph->GetCursor(this, point);
        if (cursor != -1)
            return cursor;
    }
    MControl* window = GetWindow();
    const uint8_t modifiers = GetKeyModifiers();
    // While Alt is held in the active window, the cursor previews the gesture: move with Command,
    // otherwise cross.
    if (window && window->HasFlag(MControlFlag::Active) && (modifiers & kModOption) &&
        (HasOption(ShowZoomerX) || HasOption(ShowZoomerY)))
        return (modifiers & kModCommand) ? kGraphCursorMove : kGraphCursorCross;
    (void)kGraphCursorArrow;
    return MControl::HitTest(point, custom);
}

// --- Documentation and state ------------------------------------------------------------

void MGraphEditor::GenerateDoc(MXMLItem* item)
{
    // The base documentation is generated before the lock is taken.
    MControl::GenerateDoc(item);
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    item->SetAttribute(MDocumentationNames::kControlName, GraphTranslate("Graph editor"));
    item->SetAttribute(MDocumentationNames::kControl,
                       GraphTranslate("Graph editor will show and edit one or more graphs."));
    const auto addItem = [item](const char* text) {
        item->AddSubItem(MDocumentationNames::kControlItem)->text = GraphTranslate(text);
    };
    if (HasOption(ShowZoomerX) || HasOption(ShowZoomerY))
        addItem("<control>Zoomers</control> below and on the right control zoom and position of the view.");
    // Mouse gesture help is listed only when both zoomers are shown, matching the condition in
    // OnMessage.
    if (HasOption(ShowZoomerX) && HasOption(ShowZoomerY)) {
        // Without the keys 0 to 9, which zoom nothing.
        addItem("<control>Mouse wheel</control> zooms in or out. Alternatively you can zoom in using <control>Alt + "
                "right button double click</control> and out using <control>Alt + left button double "
                "click</control>.");
        addItem("<control>Drag a rectangle using the left mouse button while holding Alt</control> zooms into the "
                "selected rectangle if possible.");
        addItem("<control>Drag using the left mouse button while holding Alt and Ctrl</control> to scroll the view. "
                "This is not possible when zoomed all the way out.");
    }
    MString collected;
    // Each visible graph that reports a control name adds a header, its description and its items
    // as list entries. The result is appended to any info text already present.
    for (MGraph* graph : fGraphs) {
        if (!graph->IsVisible())
            continue;
        MXMLItem info;
        info.name = "info";
        graph->GetDocumentationInfo(info);
        const MAttribute* name = info.FindAttribute(MDocumentationNames::kControlName);
        if (!name)
            continue;
        collected += "<header1>" + name->value + "</header1>";
        collected += info.GetAttribute(MDocumentationNames::kControl, MString());
        MXMLItemIterator lines(&info, MDocumentationNames::kControlItem);
        while (MXMLItem* line = lines.Next())
            collected += "<li>" + line->text + "</li>";
    }
    if (!collected.IsEmpty())
        item->SetAttribute(MDocumentationNames::kInfo,
                           item->GetAttribute(MDocumentationNames::kInfo, MString()) + collected);
}

void MGraphEditor::GenerateDocCallback(MDocumentationContext* context)
{
    // Graph documentation is nested one level deeper; the depth is restored before OnDocumentation
    // fires.
    ++context->depth;
    for (MGraph* graph : fGraphs)
        graph->GenerateDoc(this, context);
    --context->depth;
    OnDocumentation.Fire(MOnItemParams<MDocumentationContext*>(nullptr, this, context));
}

void MGraphEditor::ResetState()
{
    MControl::ResetState();
    // Listeners hear the reset before the graphs reset themselves.
    OnReset.Fire(MOnNotifyParams(nullptr, this));
    for (MGraph* graph : fGraphs)
        graph->Reset(this);
}

bool MGraphEditor::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    bool wrote = MControl::SaveState(item);
    for (int32_t i = 0; i < fGraphs.GetCount(); ++i) {
        // Children are named by list index, graph0, graph1 and so on. A child is removed if its
        // graph wrote nothing. The result is true if the base class or any graph wrote state.
        MXMLItem* child = item.AddSubItem("graph" + MString::FromInteger(i));
        if (fGraphs[i]->SaveState(*child))
            wrote = true;
        else
            MXMLItem::Delete(child);
    }
    return wrote;
}

void MGraphEditor::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::LoadState(item);
    // State is matched by index, so graphs must be added in the same order as when saved. A graph
    // without a saved child keeps its state.
    for (int32_t i = 0; i < fGraphs.GetCount(); ++i)
        if (MXMLItem* child = item.FindFirstSubItem("graph" + MString::FromInteger(i)))
            fGraphs[i]->LoadState(*child);
    // The view is re-read from the zoomers after loading.
    OnZoomersChanged();
}

// The element of the XML GUI dialect, added by this library: the dialect's
// core sits below the graph editors.
namespace {
// The static initialiser runs the registration when the library loads; the flag itself is never
// read.
[[maybe_unused]] const bool gGraphEditorXmlElement =
    MControl::MXmlLoader::AddRegistrar([](MControl::MXmlLoader& loader) {
        // Maps the element name grapheditor to the factory for this control.
        loader.RegisterControl("grapheditor", MMakeControl<MGraphEditor>);
    });
} // namespace
