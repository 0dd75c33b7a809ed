#pragma once
// The look of windows and controls: sizes, borders and client areas, fonts,
// colours, metrics and pictures, and the painting of control backgrounds.
// The drawer asks its part through MDrawerStyle; the GUI core asks the rest
// here. Every operation takes the control it concerns.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MString.h"
#include "graphics/MDrawerUsingStyle.h"

class MAlphaMask;
class MCaptionButton;
class MControl;
class MDrawer;
class MScrollBar;
class MStream;
class MStringList;
class MWindows;
class MXMLItem;
struct MGUIMessage;

// What a style tells of itself (GetInfo).
struct MStyleInfo {
    int32_t number = 0;
    uint8_t flags = 0;
    MString name;
    MString description;
    MString notice;
};

class MStyle : public MDrawerStyle {
protected:
    // Styles: the window manager given to ComputeMetrics, the styles folder
    // override. (Here, so that operations added at the end stay public.)
    MWindows* fOwner = nullptr;
    MString fStylesFolderOverride;

public:
    // Prepares the control before size computation, placement and painting.
    virtual void PrepareControl(MControl* control, MDrawer* drawer) = 0;
    virtual MVector2DT<int> GetMinimalSize(MControl* control) = 0;
    virtual MVector2DT<int> AdjustSize(MControl* control, MVector2DT<int> size, int32_t flag) = 0;
    virtual MVector2DT<int> GetCollapsedSize(MControl* control) = 0;
    virtual MVector2DT<int> GetDefaultSize(MControl* control) = 0;
    virtual MVector2DT<int> GetDefaultLayoutBorder(MControl* control) = 0;
    // Axis 0 width, 1 height: the length inside the frame for an outer one,
    // and back.
    virtual int32_t InnerLength(MControl* control, int32_t axis, int32_t outer) = 0;
    virtual int32_t OuterLength(MControl* control, int32_t axis, int32_t inner) = 0;
    // Fills the control's inner rectangle (inside its frame) and its client
    // rectangle, in the control's coordinates.
    virtual void ComputeClientRects(MControl* control, MRectT<int>& inner, MRectT<int>& client) = 0;
    virtual MRectT<int> GetClientMargins(MControl* control, const MRectT<int>& rect) = 0;
    // Forgets the style's per-control data.
    virtual void ReleaseControl(MControl* control) = 0;
    // Whether a point of a window lies in its caption, by which it is dragged.
    virtual bool IsInDragArea(MControl* window, MVector2DT<int> point) = 0;
    // The window's outline; an empty mask for a rectangular window.
    virtual void GetWindowOutline(MControl* window, MAlphaMask& outline) = 0;
    // Sees every message of a control before the routing; non-zero consumes it.
    virtual int32_t HookMessage(MControl*, MGUIMessage&) { return 0; }
    // Paints the control's background; false when it painted nothing.
    virtual bool PaintControlBackground(MControl* control, MDrawer* drawer) = 0;

    // Value controls: the tracker's geometry.
    // The tracker's position at x (control coordinates): 0 at the start of
    // the track, 1 at its end, not clamped. Plain: across the inner rectangle.
    virtual double GetTrackerPosition(MControl* control, int32_t x);
    // Where the tracker's value text stands; empty when the style gives none.
    virtual MRectT<int> GetTrackerTextRect(MControl*) { return {0, 0, -1, -1}; }
    // The tracker's value button at the right end of its track; empty when
    // the style draws none or the tracker does not ask for one.
    virtual MRectT<int> GetTrackerValueButtonRect(MControl*) { return {0, 0, -1, -1}; }

    // Scroll bars: the skin's arrow length and minimal thumb length for the
    // bar's orientation, and its mouse input and cursor, which the style
    // hands back to the bar with its arrow length.
    virtual int32_t GetScrollBarArrowSize(MControl*) { return 16; }
    virtual int32_t GetScrollBarMinimalThumb(MControl*) { return 12; }
    virtual int32_t ScrollBarMessage(MScrollBar* bar, const MGUIMessage& message);
    virtual int32_t ScrollBarHitTest(MScrollBar* bar, MVector2DT<int> point);

    // Documentation: the control that shows a caption button, or null.
    virtual MControl* GetCaptionButtonControl(MCaptionButton*) { return nullptr; }

    // Tab sets and splitters: one tab's frame, one divider bar (direction 2
    // between columns, 1 between rows). The plain look fills with colour 1.
    virtual void PaintTabButton(MControl* tabSet, MDrawer* drawer, const MRectT<int>& rect, bool selected);
    virtual void PaintSplitterBar(MControl* splitter, MDrawer* drawer, const MRectT<int>& rect, int32_t direction,
                                  bool dragged);

    // Lists: an item's background (flags: the item's flags byte, the current
    // item of single selection drawn with "selected" added) and its check
    // box (the check state in the flags' two lowest bits). The plain look
    // tints selected items and draws a square box (gui/lists/MListStyle.cpp).
    virtual void PaintItemBackground(MControl* control, MDrawer* drawer, const MRectT<int>& rect, uint8_t flags,
                                     bool current);
    virtual void PaintItemCheckBox(MControl* control, MDrawer* drawer, uint8_t flags, const MRectT<int>& rect);

    // Menus: the background of one menu-bar entry (state 0 normal, 1
    // highlighted; enabled all bits set or 0). The plain look fills a
    // highlighted entry with colour 4.
    virtual void PaintMenuBarItem(MControl* bar, MDrawer* drawer, const MRectT<int>& rect, int32_t state,
                                  uint32_t enabled);

    // Styles: what the window manager drives through any style (its
    // resources, the settings record, the metrics) and the hooks a control
    // meets when it is set up, inverted or collapsed.
    virtual void GetInfo(MStyleInfo&) {}
    virtual void LoadResources(MStream&) {}
    virtual void SaveResources(MStream&) {}
    // The folder override, else "MStyles" in the shared data folder.
    virtual MString GetStylesFolder();
    virtual void ListStyles(MStringList&) {}
    virtual void Load(MXMLItem&) {}
    virtual void Save(MXMLItem&) {}
    virtual void ComputeMetrics(MWindows* owner) { fOwner = owner; }
    // Runs the style's configuration over the window; true when it changed anything.
    virtual bool Configure(MControl*) { return false; }
    virtual void SetUpControl(MControl*) {}
    virtual void ApplyControlInversion(MControl*) {}
    virtual void CollapseWindow(MControl*) {}
    MWindows* GetOwner() const noexcept { return fOwner; }
    void SetStylesFolderOverride(const MString& folder) { fStylesFolderOverride = folder; }

    // Trees: one tree line (a vertical or horizontal run, both ends
    // inclusive) and the open/close mark centred on (x, y). The plain look
    // draws thin lines and a framed box with a minus or a plus, in the
    // control's colour 1 (gui/lists/MTreeStyle.cpp).
    virtual void PaintTreeLine(MControl* control, MDrawer* drawer, MVector2DT<int> from, MVector2DT<int> to);
    virtual void PaintTreeMark(MControl* control, MDrawer* drawer, const MRectT<int>& rect, int32_t x, int32_t y,
                               bool open);
};
