#pragma once
// A control that shows a larger inner panel, its container, through a
// horizontal and a vertical scroll bar: along an axis with a shown bar the
// container keeps its full minimal length and moves by the bar's position,
// along an axis without one it is squeezed to the visible length. The viewer
// shows one content as wrapped text; the viewer window holds a viewer and an
// "Ok" button (the help pages show in one).

#include <cstdint>
#include <functional>

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"

class MContainer;
class MScrollBar;
class MStaticMultiLine;

class MScroller : public MControl {
public:
    // Bar flag 1 shows the horizontal bar, 2 the vertical one; the control
    // type is "empty" (0) or "panel" (3).
    MScroller(MControl* parent, const MString& id, int32_t barFlags, int32_t controlType);

    MScrollBar* GetHorizontalBar() const { return fHorizontalBar; }
    MScrollBar* GetVerticalBar() const { return fVerticalBar; }
    MContainer* GetContainer() const { return fContainer; }

    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return 3; }
    void UpdatePlacement() override;
    void Actualise() override;
    int32_t OnMessage(MGUIMessage& message) override;

    void OnScrollBarChange(MOnNotifyParams*);

private:
    MScrollBar* MakeBar(const char* id, int32_t orientation, bool visible);

    MScrollBar* fVerticalBar = nullptr;
    MScrollBar* fHorizontalBar = nullptr;
    MContainer* fContainer = nullptr;
};

class MViewer : public MScroller {
public:
    // With fit, the viewer picks a minimal size for the text that suits the
    // screen: at most half its width and half its height, in its proportions.
    MViewer(MControl* parent, const MString& id, const MContent& content, bool fit);
    MStaticMultiLine* GetStatic() const { return fStatic; }

    // The size fit picks for a content of the extent (width, height) on a
    // screen; heightFor lays the content out to a width and gives the width
    // used.
    static MVector2DT<int> FitToScreen(MVector2DT<int> extent, MVector2DT<int> screen,
                                       const std::function<int32_t(int32_t width, int32_t& used)>& heightFor);

private:
    MStaticMultiLine* fStatic = nullptr;
};

class MViewerWindow : public MWindow {
public:
    // An empty caption becomes "Information".
    MViewerWindow(MControl* owner, const MString& id, const MContent& content, const MString& caption,
                  int32_t windowKind);
    MViewer* GetViewer() const { return fViewer; }
    const MOkCancelButtons& GetButtons() const { return fButtons; }

private:
    MOkCancelButtons fButtons;
    MViewer* fViewer = nullptr;
};
