#pragma once
// A graph: a plain object that a graph editor (gui/graphs/MGraphEditor.h)
// shows inside its graph rectangle. The editor owns the screen area, the
// axes, the zoom and the mouse and asks each graph to paint, to answer mouse
// messages, to name a cursor, to describe itself and to keep its state. The
// graph's creator owns it; a graph still in an editor removes itself from it
// when it dies, so the editor never keeps a dangling graph.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MObject.h"
#include "core/MString.h"
#include "graphics/MColor.h"
#include "gui/MControl.h"

class MControlInvalidator;
class MDocumentationContext;
class MDrawer;
class MGraphEditor;
class MXMLItem;
struct MGUIMessage;

// Inclusive edges, as everywhere in the GUI.
inline bool GraphRectContains(const MRectT<int>& rect, MVector2DT<int> point)
{
    return point.x >= rect.x1 && point.x <= rect.x2 && point.y >= rect.y1 && point.y <= rect.y2;
}

// A pixel coordinate of a computed position: truncated toward zero (or
// rounded half up), held inside +-2^30 so that later arithmetic stays in
// range; a position that is not a number gives 0.
inline int32_t GraphPixel(double position)
{
    if (!(position == position))
        return 0;
    return static_cast<int32_t>(position < -1073741824.0 ? -1073741824.0
                                : position > 1073741824.0 ? 1073741824.0
                                                          : position);
}
inline int32_t GraphPixelRounded(double position)
{
    // floor(position + 0.5) without a call: truncate, then step down below 0.
    const double shifted = position + 0.5;
    if (!(shifted > -1073741824.0))
        return shifted == shifted ? -1073741824 : 0;
    if (shifted > 1073741824.0)
        return 1073741824;
    const int32_t truncated = static_cast<int32_t>(shifted);
    return truncated - (truncated > shifted ? 1 : 0);
}

// The value-to-pixel mapping of one axis: pixel = (value + offset) x scale + base.
struct MGraphAxisMapping {
    double offset = 0;
    double scale = 1;
    double inverseScale = 1;
    double base = 0;

    double ToPixel(double value) const { return (value + offset) * scale + base; }
    double ToValue(double pixel) const { return (pixel - base) * inverseScale - offset; }
    // Visible values from..to over the pixels low..high.
    void Set(double from, double to, double pixelFrom, double pixelTo);
};

class MGraph : public MObject {
public:
    // Flag bits; subclasses use bit 5 and above for their own purposes.
    enum : uint32_t {
        kInteractive = 1, // mouse, keys and cursors reach it (while it is visible too)
        kVisible = 2,
        kOwnOverlay = 4,  // in software drawing the editor gives it an overlay painter
        kForeground = 8,  // painted after the graphs without this bit
        kShowName = 16,
    };

    class MOverlayPainter;

    MGraph() = default;
    ~MGraph() override;
    MGraph(const MGraph&) = delete;
    MGraph& operator=(const MGraph&) = delete;

    // The own colour when its alpha is not 0, else the drawer's colour of the
    // colour index; the alpha times the opacity, never 0.
    virtual MColor GetColor(MGraphEditor* editor, MDrawer* drawer);
    virtual void GetRanges(double& minimumX, double& maximumX, double& minimumY, double& maximumY);
    // Editor coordinates, with the editor's drawer.
    virtual void Paint(MGraphEditor*, MDrawer*) {}
    // Non-zero when the graph handled the message (window coordinates).
    virtual int32_t OnMouse(MGraphEditor*, MGUIMessage&) { return 0; }
    // An MStdCursor number, or -1 when the graph does not care.
    virtual int32_t GetCursor(MGraphEditor*, MVector2DT<int>) { return -1; }
    // "controlname", "control" and "controlitem" children of the element.
    virtual void GetDocumentationInfo(MXMLItem&) {}
    virtual void Reset(MGraphEditor*) {}
    virtual void GenerateDoc(MGraphEditor*, MDocumentationContext*) {}
    // Added to an editor, the view changed or the editor was placed anew.
    virtual void OnViewChanged(MGraphEditor*) {}
    virtual bool SaveState(MXMLItem&) { return false; }
    virtual void LoadState(MXMLItem&) {}

    uint32_t GetFlags() const { return fFlags; }
    bool HasFlag(uint32_t flag) const { return (fFlags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on = true) { fFlags = on ? (fFlags | flag) : (fFlags & ~flag); }
    bool IsVisible() const { return HasFlag(kVisible); }
    bool IsInteractive() const { return HasFlag(kInteractive) && HasFlag(kVisible); }

    MGraphEditor* GetOwner() const { return fOwner; }
    void SetOwner(MGraphEditor* owner) { fOwner = owner; }
    MOverlayPainter* GetOverlayPainter() const { return fOverlayPainter; }
    void SetOverlayPainter(MOverlayPainter* painter) { fOverlayPainter = painter; }
    uint32_t GetColorIndex() const { return fColorIndex; }
    void SetColorIndex(uint32_t index) { fColorIndex = index; }
    MColor GetOwnColor() const { return fOwnColor; }
    void SetOwnColor(MColor color) { fOwnColor = color; }
    float GetOpacity() const { return fOpacity; }
    void SetOpacity(float opacity) { fOpacity = opacity; }
    const MString& GetName() const { return fName; }
    void SetName(const MString& name) { fName = name; }

private:
    uint32_t fFlags = kInteractive | kVisible | kShowName;
    MOverlayPainter* fOverlayPainter = nullptr;
    MGraphEditor* fOwner = nullptr;
    uint32_t fColorIndex = 1;
    MColor fOwnColor{255, 255, 255, 0};
    float fOpacity = 1.0f;
    MString fName;
};

// Paints one graph on its own over the editor when the GUI draws in software.
class MGraph::MOverlayPainter : public MControl {
public:
    MOverlayPainter(MGraphEditor* editor, MGraph* graph);
    ~MOverlayPainter() override;
    void Paint(MDrawer* drawer) override;
    MGraph* GetGraph() const { return fGraph; }
    MControlInvalidator* GetInvalidator() const { return fInvalidator; }

private:
    MGraph* fGraph;
    MGraphEditor* fEditor;
    MControlInvalidator* fInvalidator;
};
