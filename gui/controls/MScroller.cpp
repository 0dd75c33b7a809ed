/*
 * Shows a container larger than itself. A corner layout puts the horizontal bar at the bottom and
 * the vertical bar at the right. At each placement the container is measured, each shown bar gets
 * a range of the container's length with a page of the visible length, and the container is offset
 * by minus each bar's position. A bar change triggers OnScrollBarChange, which redraws at once.
 * MViewer puts a wrapping static text in the container and can size itself to the screen.
 * MViewerWindow wraps a viewer in a window with buttons.
 */
#include "gui/controls/MScroller.h"

#include <algorithm>
#include <cmath>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MContentDrawing.h"
#include "gui/MControlFlagScope.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kScrollerLayoutSpaceMetric = 6; // "scrollerlayoutspace"
// This is the pixels an arrow press, arrow key or wheel notch moves, since the bars' ranges are in
// pixels.
constexpr int32_t kScrollerLineStep = 16;


} // namespace

MScroller::MScroller(MControl* parent, const MString& id, int32_t barFlags, int32_t controlType)
    : MControl(parent, id)
{
    SetFlag(MControlFlag::Transparent);
    SetFlag(MControlFlag::TabStop, false);
    SetControlType(controlType);
    auto* corner = new MLayoutCorner(this);
    // Bit 1 of barFlags shows the horizontal bar and bit 2 the vertical one. A hidden bar still
    // exists and can be shown later.
    fHorizontalBar = MakeBar("hscrollbar", MScrollBar::kHorizontal, (barFlags & 1) != 0);
    corner->PlaceControl(fHorizontalBar, 7); // the bottom stack
    // The corner layout adds the default layout space to its own.
    if (MStyle* style = GetStyle())
        corner->SetSpace(style->GetMetric(kScrollerLayoutSpaceMetric) - style->GetMetric(MStdMetric::DefaultLayoutSpace));
    fVerticalBar = MakeBar("vscrollbar", MScrollBar::kVertical, (barFlags & 2) != 0);
    corner->PlaceControl(fVerticalBar, 5); // the right stack
    fContainer = new MContainer(this, "container");
    SetFlag(MControlFlag::FreeChildrenCount, false);
    // The container's size is read whether or not it is shown.
    SetFlag(MControlFlag::MeasuresHiddenChildren);
    ApplyStyleDefaults();
}

MScrollBar* MScroller::MakeBar(const char* id, int32_t orientation, bool visible)
{
    // The range 0..100 holds only until UpdatePlacement sets one from the container's size.
    auto* bar = new MScrollBar(this, id, orientation, 0, 100, 0, 10, 1);
    bar->OnChange.AddHandler(this, &MScroller::OnScrollBarChange);
    bar->SetLineStep(kScrollerLineStep);
    bar->SetVisible(visible);
    return bar;
}

void MScroller::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    int32_t shown = 0;
    // Each attribute changes visibility only when present; otherwise the constructor's choice
    // stands.
    if (ReadIntAttribute(element, "hscrollbar", shown))
        fHorizontalBar->SetVisible(shown != 0);
    if (ReadIntAttribute(element, "vscrollbar", shown))
        fVerticalBar->SetVisible(shown != 0);
}

void MScroller::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    const MVector2DT<int> inner = fContainer->GetMinimalSize();
    // Along an axis with a shown bar the content scrolls, so it asks for no minimal length there.
    width = fHorizontalBar->IsVisible() ? 0 : inner.x;
    height = fVerticalBar->IsVisible() ? 0 : inner.y;
}

void MScroller::UpdatePlacement()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Fresh minimal sizes of the scrolled tree at every placement, except in
    // the window's full layout, which has just measured it.
    if (!GetWindow()->HasFlag(MControlFlag::SizesFresh)) {
        // The LaidOut flag is cleared on the window only while measuring; the scope restores it.
        MControlFlagScope pause(GetWindow(), MControlFlag::LaidOut, false);
        fContainer->ComputeMinimalSizes();
    }
    MControl::UpdatePlacement();
    // With no bar shown, the container keeps the placement MControl gave it.
    if (!fHorizontalBar->IsVisible() && !fVerticalBar->IsVisible())
        return;
    const MRectT<int>& client = GetClientRect();
    const int32_t width = client.x2 + 1 - client.x1, height = client.y2 + 1 - client.y1;
    const MVector2DT<int> minimal = fContainer->GetMinimalSize();
    MVector2DT<int> size{width, height};
    MVector2DT<int> offset{0, 0};
    // SetRange clamps the kept position before it is read back, so the offset never passes the
    // end. For example, with width 300 and a minimal width of 500, the range is 0..500 with page
    // 300, the position is at most 201, and the container is 500 wide and shifted left by that
    // position.
    const auto fit = [](MScrollBar* bar, int32_t full, int32_t visible, int32_t& length, int32_t& shift) {
        if (!bar->IsVisible())
            return;
        if (full > visible)
            bar->SetRange(0, full, bar->GetPosition(), visible, false);
        else
            bar->Clear(false);
        shift = -bar->GetPosition();
        length = full;
    };
    fit(fHorizontalBar, std::max(width, minimal.x), width, size.x, offset.x);
    fit(fVerticalBar, std::max(height, minimal.y), height, size.y, offset.y);
    fContainer->SetScrollOffset(offset);
    fContainer->StoreSize(size);
}

void MScroller::Actualise()
{
    fContainer->ComputeMinimalSizes();
    Refresh();
}

int32_t MScroller::OnMessage(MGUIMessage& message)
{
    // The wheel scrolls the content vertically wherever the mouse is.
    if (message.kind == kMsgWheel)
        return fVerticalBar->OnMessage(message);
    return MControl::OnMessage(message);
}

void MScroller::OnScrollBarChange(MOnNotifyParams*)
{
    Refresh();
    // The visible part is painted immediately, so the content follows the thumb during a drag.
    InvalidateRect(GetVisibleRect());
    PaintNow();
}

// --- The viewer ----------------------------------------------------------------------------

MVector2DT<int> MViewer::FitToScreen(MVector2DT<int> extent, MVector2DT<int> screen,
                                     const std::function<int32_t(int32_t width, int32_t& used)>& heightFor)
{
    // The content first wraps to half the screen's width, and if it is then taller than half the
    // screen, it takes that height and scrolls. For example, on a 1600 x 900 screen a 2000-wide
    // text wraps to 800; if it then needs more than 450, the result is (used width, 450).
    const int32_t halfWidth = screen.x / 2, halfHeight = screen.y / 2;
    int32_t w = extent.x, h = extent.y;
    if (w > halfWidth) {
        h = heightFor(halfWidth, w);
        if (h > halfHeight)
            return {w, halfHeight};
    }
    // Otherwise the width is aimed so that width squared equals the text's area times halfWidth /
    // halfHeight, matching the half-screen's proportions. For example, 800 x 300 on a 1600 x 900
    // screen gives sqrt(800 * 300 * 800 / 450) = 653, never less than an eighth of the screen's
    // width.
    const double proportional = std::sqrt(double(halfWidth) * (double(h) * w) / (halfHeight > 0 ? halfHeight : 1));
    const int32_t aimed = std::max(screen.x / 8, static_cast<int32_t>(proportional));
    h = heightFor(aimed, w);
    return {w, h};
}

MViewer::MViewer(MControl* parent, const MString& id, const MContent& content, bool fit)
    : MScroller(parent, id, 2, 3)
{
    (new MLayoutOccupyBorder(this))->SetBands(10, 10, 10, 10);
    fStatic = new MStaticMultiLine(GetContainer(), "static");
    fStatic->SetContentNoRepaint(content);
    fStatic->SetLayoutRatio({100, 100});
    // A minimal width of 200 keeps the wrapped text from becoming too narrow.
    fStatic->SetMinimalClientSize({200, fStatic->GetMinimalClientSize().y});
    fStatic->SetFlag(MControlFlag::Plastic);
    GetContainer()->SetClientControl(fStatic);
    if (!fit)
        return;
    MMeasuringDrawer measuring(this);
    MDrawer& drawer = *measuring;
    const MRectT<int> area = GetScreenArea();
    int32_t width = 0, height = 0;
    GetContentExtent(content, drawer, width, height);
    const MVector2DT<int> size =
        FitToScreen({width, height}, {area.x2 + 1 - area.x1, area.y2 + 1 - area.y1}, [&](int32_t wrap, int32_t& used) {
            return GetContentHeight(content, drawer, wrap, &used);
        });
    // Both the static and the viewer take the fitted size, so the window opens at it.
    fStatic->SetMinimalClientSize(size);
    SetMinimalClientSize(size);
}

MViewerWindow::MViewerWindow(MControl* owner, const MString& id, const MContent& content, const MString& caption,
                             int32_t windowKind)
    : MWindow(owner, id,
              caption.IsEmpty() ? MTranslate(MGetTranslationDictionary(), MString("Information"), MString()) : caption,
              windowKind)
{
    fViewer = new MViewer(this, "viewer", content, true);
    fViewer->SetControlType(1); // "nobackground"
    SetClientControl(fViewer);
    CreateOkCancelButtons(fButtons, this, false);
}
