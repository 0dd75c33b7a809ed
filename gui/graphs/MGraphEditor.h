#pragma once
// The control in which graphs are shown and edited: a graph rectangle with
// value ranges on X, Y and a second Y scale, labels and a two-level grid,
// zoomers below and on the right, zoom by wheel, double click and rubber
// band, panning, a crosshair, a hint box, documentation and saved state.
// The view is held in fractions of each range (0 the minimum, 1 the
// maximum); every axis is linear, logarithmic axes take logarithms as values.
// Everything runs on the GUI thread under the window lock, except
// InvalidateFromAnyThread.

#include <cstdint>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "core/MList.h"
#include "gui/MControl.h"

class MAxisRenderer;
class MDrawer;
class MControlInvalidator;
class MGraph;
class MSynchronizer;
class MZoomer;

// Graph values to pixels of rect: x from the left edge, y up from the
// bottom edge. An empty range maps to its left (bottom) edge, never to NaN.
MVector2DT<double> MapValueToScreen(const MRectT<int>& rect, double minX, double maxX, double minY, double maxY,
                                    MVector2DT<double> value);

// The rubber band of a selection between two corners in any order: filled
// with the drawer's standard colour at about a fifth of its alpha, outlined
// in the same colour fully opaque. The graph editor uses colour 4, the
// envelope graph 3.
void PaintSelectionRectangle(MDrawer& drawer, MVector2DT<int> corner1, MVector2DT<int> corner2, int32_t stdColor);

class MGraphEditor : public MControl {
public:
    using TextFunction = MString (*)(double value);
    using PointTextFunction = MString (*)(MGraphEditor* editor, MVector2DT<double> point);

    // Option bits (the dragging bits are run-time state).
    enum : uint32_t {
        ShowZoomerX = 1,
        ShowZoomerY = 2,
        ShowLabelsX = 4,
        ShowLabelsY = 8,
        ShowAxisLines = 16,
        ShowValueAtMouse = 32,
        DraggingZoomRect = 64,
        DraggingView = 128,
        ShowLabelsRightY = 256,
        ShowCrosshair = 512,
        ShowRisingDiagonal = 1024,
        ShowFallingDiagonal = 2048,
    };
    // The hint position that puts the hint box next to the mouse.
    static constexpr int32_t kHintAtMouse = 0x7fffffff;

    MGraphEditor(MControl* parent, const MString& id);
    ~MGraphEditor() override;

    // Appends the graph and becomes its owner; the first graph added with
    // takeRanges gives the X and Y ranges.
    void AddGraph(MGraph* graph, bool takeRanges);
    // Nothing happens for a graph not in the list.
    void RemoveGraph(MGraph* graph);
    void RemoveAllGraphs(bool deleteOverlays);
    int32_t GetGraphCount() const { return fGraphs.GetCount(); }
    MGraph* GetGraph(int32_t index) const { return fGraphs[index]; }

    // Null restores PercentText.
    void SetXTextFunction(TextFunction function);
    void SetYTextFunction(TextFunction function);
    void SetY2TextFunction(TextFunction function) { fY2Text = function ? function : &PercentText; }
    void SetPointTextFunction(PointTextFunction function) { fPointText = function ? function : &PointText; }
    MString XText(double value) const { return fXText(value); }
    MString YText(double value) const { return fYText(value); }
    MString Y2Text(double value) const { return fY2Text(value); }
    MString PointTextOf(MVector2DT<double> point) { return fPointText(this, point); }

    static MString PercentText(double value);
    static MString LogFrequencyText(double value);
    static MString DecibelText(double value);
    static MString MillisecondText(double value);
    static MString PointText(MGraphEditor* editor, MVector2DT<double> point);

    // The nearest grid line of the last paint (0 and 1 always among them),
    // the upper one on a tie; unchanged without grid lines.
    double SnapX(double fraction);
    double SnapY(double fraction);

    // Any thread: the whole editor is repainted at the next window tick.
    void InvalidateFromAnyThread();
    void ZoomInAt(MVector2DT<int> point) { ZoomAt(point, true); }
    void ZoomOutAt(MVector2DT<int> point) { ZoomAt(point, false); }
    void ZoomAt(MVector2DT<int> point, bool in);
    // The zoomers' view became the editor's.
    void OnZoomersChanged(MOnNotifyParams* params = nullptr);

    // Fraction of the range under a pixel (control coordinates) and back.
    double PixelToFractionX(double x) const;
    double PixelToFractionY(double y) const;
    double FractionToPixelX(double fraction) const;
    double FractionToPixelY(double fraction) const;
    // A point in graph values as pixels of the graph rectangle, over the
    // editor's value ranges (MapValueToScreen).
    MVector2DT<double> ValueToScreen(MVector2DT<double> value) const;
    // The graph values over the visible ranges at a pixel (control
    // coordinates): the rectangle's corner pixels give the visible extremes.
    // A rectangle one pixel wide or high gives the visible minimum there.
    MVector2DT<double> PixelToValue(MVector2DT<int> pixel) const;

    // --- Plain settings ----------------------------------------------------------

    uint32_t GetOptions() const { return fOptions; }
    bool HasOption(uint32_t option) const { return (fOptions & option) != 0; }
    void SetOption(uint32_t option, bool on = true) { fOptions = on ? (fOptions | option) : (fOptions & ~option); }
    void SetRangeX(double minimum, double maximum) { fMinX = minimum, fMaxX = maximum; }
    void SetRangeY(double minimum, double maximum) { fMinY = minimum, fMaxY = maximum; }
    void SetRangeY2(double minimum, double maximum) { fMinY2 = minimum, fMaxY2 = maximum; }
    double GetMinX() const { return fMinX; }
    double GetMaxX() const { return fMaxX; }
    double GetMinY() const { return fMinY; }
    double GetMaxY() const { return fMaxY; }
    double GetMinY2() const { return fMinY2; }
    double GetMaxY2() const { return fMaxY2; }
    double GetVisibleXFrom() const { return fVisibleXFrom; }
    double GetVisibleXTo() const { return fVisibleXTo; }
    double GetVisibleYFrom() const { return fVisibleYFrom; }
    double GetVisibleYTo() const { return fVisibleYTo; }
    void SetLabelSpacing(int32_t x, int32_t y) { fLabelSpacingX = x, fLabelSpacingY = y; }
    void SetGridSubdivisions(int32_t x, int32_t y) { fGridSubdivisionsX = x, fGridSubdivisionsY = y; }
    // The width of the label column beside the graph (before the style's
    // zoom), and the least gap between two labels of a renderer's vertical
    // axis: an axis with unit texts ("-40 dB") asks for more room, and
    // short labels close together for a smaller gap.
    void SetLabelColumnWidth(int32_t width) { fLabelColumnWidth = width; }
    void SetVerticalLabelGap(int32_t gap) { fVerticalLabelGap = gap; }
    void SetXAxisRenderer(MAxisRenderer* renderer) { fXRenderer = renderer; }
    void SetYAxisRenderer(MAxisRenderer* renderer) { fYRenderer = renderer; }
    void SetY2AxisRenderer(MAxisRenderer* renderer) { fY2Renderer = renderer; }
    void SetPreferredXAxisRenderer(MAxisRenderer* renderer) { fPreferredXRenderer = renderer; }
    void SetPreferredYAxisRenderer(MAxisRenderer* renderer) { fPreferredYRenderer = renderer; }
    void SetPreferredY2AxisRenderer(MAxisRenderer* renderer) { fPreferredY2Renderer = renderer; }
    MAxisRenderer* GetXAxisRenderer() const { return fXRenderer; }
    MAxisRenderer* GetYAxisRenderer() const { return fYRenderer; }
    MAxisRenderer* GetPreferredXAxisRenderer() const { return fPreferredXRenderer; }
    MAxisRenderer* GetPreferredYAxisRenderer() const { return fPreferredYRenderer; }
    MSynchronizer* GetAxisLock() const { return fAxisLock; }
    void SetAxisLock(MSynchronizer* lock) { fAxisLock = lock; }
    MZoomer* GetZoomerX() const { return fZoomerX; }
    MZoomer* GetZoomerY() const { return fZoomerY; }

    const MRectT<int>& GetGraphRect() const { return fGraphRect; }
    const MRectT<int>& GetFrameRect() const { return fFrameRect; }
    const MRectT<int>& GetOverlayRect() const { return fOverlayRect; }
    // Left, top, right and bottom margins around the graph rectangle.
    MRectT<int> GetAxisMargins();
    // The grid lines of the last paint, fractions of the ranges.
    const MArray<double>& GetSnapLinesX() const { return fSnapX; }
    const MArray<double>& GetSnapLinesY() const { return fSnapY; }

    // Set by a graph while it paints; drawn by the editor afterwards.
    void SetHint(const MString& text, MColor color, MVector2DT<int> position);
    const MString& GetHintText() const { return fHintText; }
    // The hint box of a text at a position (kHintAtMouse: next to the mouse).
    MRectT<int> GetHintRect(const MString& text, MVector2DT<int> position, MVector2DT<int> mouse, MDrawer* drawer);

    MOnNotifyEvent OnBeforePaint;
    MOnNotifyEvent OnReset;
    MEvent<MOnItemParams<MDocumentationContext*>, MHandlerNoAdditionals> OnDocumentation;

    // MControl
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    void GetCurrentContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return 3; }
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    void Actualise() override { Refresh(); }
    void GenerateDoc(MXMLItem* item) override;
    bool HasOwnHelp() override { return true; }
    void ResetState() override;
    void GenerateDocCallback(MDocumentationContext* context) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

private:
    struct AxisColors;
    // The X axis or the left Y axis: labels, grid and snap lines.
    void PaintAxis(MDrawer* drawer, const AxisColors& colors, bool vertical);
    void PaintOwnLabels(MDrawer* drawer, const AxisColors& colors, const MRectT<int>& box, bool vertical);
    void PaintAxisY2(MDrawer* drawer, const AxisColors& colors);
    void PaintGraphs(MDrawer* drawer);
    void DrawHint(MDrawer* drawer, const MString& text, MColor color, MVector2DT<int> position);
    void NotifyViewChanged();
    MVector2DT<double> MouseFractions(const MGUIMessage& message) const;
    int32_t OfferToGraphs(MGUIMessage& message);
    void PrepareSnapList(MArray<double>& list, bool& prepared);
    double Snap(MArray<double>& list, bool& prepared, double fraction);

    MPointerList<MGraph> fGraphs;
    MRectT<int> fGraphRect{0, 0, -1, -1};
    MRectT<int> fFrameRect{0, 0, -1, -1};
    MRectT<int> fOverlayRect{0, 0, -1, -1};
    int32_t fLabelSpacingX = 60;
    int32_t fLabelSpacingY = 30;
    int32_t fGridSubdivisionsX = 4;
    int32_t fGridSubdivisionsY = 4;
    int32_t fLabelColumnWidth = 36;
    int32_t fVerticalLabelGap = 10;
    double fMinX = 0, fMaxX = 1, fMinY = 0, fMaxY = 1, fMinY2 = 0, fMaxY2 = 1;
    double fVisibleXFrom = 0, fVisibleXTo = 1, fVisibleYFrom = 0, fVisibleYTo = 1;
    TextFunction fXText;
    TextFunction fYText;
    TextFunction fY2Text;
    PointTextFunction fPointText;
    MZoomer* fZoomerX = nullptr;
    MZoomer* fZoomerY = nullptr;
    MAxisRenderer* fXRenderer = nullptr;
    MAxisRenderer* fYRenderer = nullptr;
    MAxisRenderer* fY2Renderer = nullptr;
    MAxisRenderer* fPreferredXRenderer = nullptr;
    MAxisRenderer* fPreferredYRenderer = nullptr;
    MAxisRenderer* fPreferredY2Renderer = nullptr;
    MArray<double> fSnapX;
    MArray<double> fSnapY;
    bool fSnapXPrepared = false;
    bool fSnapYPrepared = false;
    double fSelectionX1 = 0, fSelectionY1 = 0, fSelectionX2 = 0, fSelectionY2 = 0;
    MControlInvalidator* fInvalidator = nullptr;
    MSynchronizer* fAxisLock = nullptr;
    MString fHintText;
    MColor fHintColor{255, 255, 255, 255};
    MVector2DT<int> fHintPosition{kHintAtMouse, kHintAtMouse};
    uint32_t fOptions = ShowZoomerX | ShowZoomerY | ShowLabelsX | ShowLabelsY | ShowAxisLines;
};
