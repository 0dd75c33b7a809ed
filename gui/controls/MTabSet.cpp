/*
 * Implements a row of tabs, each a Button record holding its content, an optional page, an
 * optional container of extra controls and an optional popup window. The selected index lives in
 * an int that is either the tab set's own or one bound from outside; SetSelected switches between
 * them, and Actualise then shows only the selected page, scrolls it into view and repositions the
 * per-tab controls. GetTabRect computes all geometry, either splitting the full width among the
 * tabs or laying them end to end shifted by the scroll offset. Hit testing, painting, the arrows
 * and scrolling all build on it. A popup moves a page's children into its own window and moves
 * them back when it closes.
 */
#include "gui/controls/MTabSet.h"

#include <algorithm>
#include <memory>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MRects.h"
#include "gui/MStyle.h"
#include "gui/MLayouts.h"
#include "gui/lists/MMenu.h"
#include "gui/MWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlDoc.h"
#include "gui/controls/MStaticLink.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MControlContent.h"
#include "io/MXMLItem.h"

namespace {

// MStdMetric "tabsetleftsize", "tabsetrightsize", "tabsetoverlapsize".
constexpr int32_t kTabSetLeftMetric = 12;
constexpr int32_t kTabSetRightMetric = 13;
constexpr int32_t kTabSetOverlapMetric = 14;
constexpr int32_t kTabSetCursorLink = 4;
constexpr int32_t kTabSetControlType = 19;
constexpr int32_t kTabSetIconRightTriangle = 12;
constexpr int32_t kTabSetIconLeftTriangle = 13;
constexpr int32_t kTabSetIconEnable = 52;

// The enable button uses this with opacity 60 when off and 255 when switched on; the arrows use
// 255.
MContent TabSetIconContent(int32_t icon, uint8_t opacity)
{
    MContent content;
    content.Edit().SetIcon(icon);
    content.Edit().textOpacity = opacity;
    content.Edit().pictureOpacity = opacity;
    return content;
}

MRepeaterButton* MakeTabSetArrow(MTabSet* tabs, const char* id, int32_t icon)
{
    // The arrows are no tab stops and show the tab set's help.
    auto* arrow = new MRepeaterButton(tabs, id, TabSetIconContent(icon, 255));
    arrow->SetFlag(MControlFlag::UseParentHelp);
    arrow->SetFlag(MControlFlag::TabStop, false);
    return arrow;
}

bool TabRectContains(const MRectT<int>& rect, int32_t x, int32_t y)
{
    // Both ends are inclusive, matching GetTabRect's inclusive x2 and y2: {0, 0, 9, 9} contains
    // (9, 9).
    return x >= rect.x1 && x <= rect.x2 && y >= rect.y1 && y <= rect.y2;
}

} // namespace

MTabSet::Button::~Button()
{
    // A tab owns its popup window and releases its attachments when it is destroyed.
    attachments.ReleaseAll();
    delete popupWindow;
}

// The tab menu from the last ShowTabMenu stays alive until it is replaced or until the tab set is
// destroyed.
MTabSet::~MTabSet() { delete fTabMenu; }

MTabSet::MTabSet(MControl* parent, const MString& id, bool fitAllButtons) : MControl(parent, id)
{
    SetControlType(kTabSetControlType);
    SetLayoutRatio({GetLayoutRatio().x, 0});
    SetFlag(MControlFlag::PressRedraw);
    SetFlag(MControlFlag::MeasuresHiddenChildren); // every tab's container
    // Equal widths are the default for the fit-all layout; the other branch of GetTabRect uses
    // proportional shares.
    fFlags.Set(kEqualWidthsBit, true);
    SetFitAllButtons(fitAllButtons);
    ApplyStyleDefaults();
    // Each arrow gets its own layout, the left arrow at the left edge and the right arrow at the
    // right edge.
    fLeftArrow = MakeTabSetArrow(this, "Left", kTabSetIconLeftTriangle);
    (new MLayoutLeft(this))->AddControl(fLeftArrow);
    fLeftArrow->OnButtonClick.AddHandler(this, &MTabSet::OnLeftArrow);
    fRightArrow = MakeTabSetArrow(this, "Right", kTabSetIconRightTriangle);
    (new MLayoutRight(this))->AddControl(fRightArrow);
    fRightArrow->OnButtonClick.AddHandler(this, &MTabSet::OnRightArrow);
}

void MTabSet::OnLeftArrow(MOnClickParams*)
{
    // At offset 0 there is nothing further to the left to reveal.
    if (fScrollOffset < 1)
        return;
    const MRectT<int> area = GetTabArea();
    // Scrolls to the tab before the one at the area's left edge. If no tab is found there, TabAt's
    // -1 gives max(-2, 0) = 0.
    ScrollToTab(std::max(TabAt(area.x1, area.y1) - 1, 0));
}

void MTabSet::OnRightArrow(MOnClickParams*)
{
    const MRectT<int> area = GetTabArea();
    // Scrolls to the tab after the one at the right edge, clamped to the last tab. With 5 tabs and
    // tab 2 at the edge, this scrolls to tab 3; a -1 from TabAt gives tab 0.
    ScrollToTab(std::max(std::min(TabAt(area.x2, area.y2) + 1, fTabs.GetCount() - 1), 0));
}

void MTabSet::EnsureTabContainer(Button* tab)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The container is created once per tab, on first need, as an overlay child of the tab set
    // with a horizontal layout.
    if (tab->container)
        return;
    tab->container = new MContainer(this, "Container");
    tab->container->SetFlag(MControlFlag::Overlay);
    tab->containerLayout = new MLayoutHorizontal(tab->container);
}

void MTabSet::AddTabControl(Button* tab, MControl* control, bool separate)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    EnsureTabContainer(tab);
    // A 6 by 6 spacer separates a control from earlier ones; it is never placed before the first.
    if (separate && tab->containerLayout->GetControlCount() > 0)
        tab->containerLayout->AddControl(new MSpacer(tab->container, MString(), {6, 6}));
    // Added controls lose their background and their width stretch, so they keep their minimal
    // width inside the tab.
    control->SetControlType(1); // "nobackground"
    control->ApplyStyleDefaults();
    control->SetLayoutRatio({0, control->GetLayoutRatio().y});
    tab->containerLayout->AddControl(control);
}

MButton* MTabSet::AddTabButton(Button* tab, const MString& id, const MContent& content, bool separate)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    EnsureTabContainer(tab);
    // The container already exists when AddTabControl runs, so its own EnsureTabContainer call
    // returns at once.
    auto* button = new MButton(tab->container, id, content);
    AddTabControl(tab, button, separate);
    return button;
}

void MTabSet::OnEnableClicked(MOnClickParams* params)
{
    // The tab is found by its enable button, and its index is posted through OnEnable. The window
    // is refreshed even when no tab matched.
    for (int32_t i = 0; i < fTabs.GetCount(); ++i)
        if (params && fTabs[i]->enableButton == params->sender) {
            OnEnable.Post(MGetGlobalEventProcessor(), MOnItemParams<int>(nullptr, this, i));
            break;
        }
    GetWindow()->Refresh();
}


void MTabSet::GetTabMetrics(int32_t& left, int32_t& right, int32_t& overlap)
{
    MStyle* style = GetStyle();
    // Without a style, all three metrics are 0, so tabs then touch without any overlap.
    left = style ? style->GetMetric(kTabSetLeftMetric) : 0;
    right = style ? style->GetMetric(kTabSetRightMetric) : 0;
    overlap = style ? style->GetMetric(kTabSetOverlapMetric) : 0;
}

int32_t MTabSet::ContainerWidth(const Button* tab) const
{
    // A tab without a container adds nothing to its width.
    return tab->container ? tab->container->GetMinimalSize().x : 0;
}

void MTabSet::SetFitAllButtons(bool on)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The layout is recomputed only when the flag really changes and the window is already laid
    // out; before that, the first layout takes the flag into account.
    const bool changed = IsFitAllButtons() != on;
    fFlags.Set(kFitAllBit, on);
    if (changed && GetWindow()->HasFlag(MControlFlag::LaidOut)) {
        Actualise();
        Invalidate();
    }
}

MTabSet::Button* MTabSet::AddButton(const MContent& content, MControl* page)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    Button* tab = new Button(content, page);
    fTabs.Add(tab);
    // Only the first tab's page starts visible. Later pages stay hidden until they are selected.
    const bool first = fTabs.GetCount() == 1;
    if (page)
        page->SetFlag(MControlFlag::Visible, first);
    if (first || GetWindow()->HasFlag(MControlFlag::LaidOut))
        Actualise();
    return tab;
}

// --- Selection ---------------------------------------------------------------------

void MTabSet::SetSelected(const Selection& selection, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t n = fTabs.GetCount();
    // With no tabs the request is ignored, and the selection target is left as it was.
    if (n == 0)
        return;
    int32_t value = selection.target ? *selection.target : selection.value;
    // Clamped only to pick the tab for the popup check; the stored value is clamped again below.
    const int32_t wanted = std::clamp(value, 0, n - 1);
    if (fTabs[wanted]->popupWindow) {
        // The tab lives in its popup: bring that up instead.
        ShowTabPopup(wanted);
        return;
    }
    // Binding the same outside int again changes nothing. Binding a new one adopts that int's
    // current value, clamped at the next step.
    if (selection.target) {
        if (fSelectionTarget == selection.target)
            return;
        fSelectionTarget = selection.target;
    } else if (selection.assign) {
        if (*fSelectionTarget == value)
            return;
        *fSelectionTarget = value;
    } else {
        // Returning to the own storage restores the index kept there.
        if (fSelectionTarget == &fOwnSelection)
            return;
        fSelectionTarget = &fOwnSelection;
        value = fOwnSelection;
    }
    *fSelectionTarget = std::clamp(value, 0, n - 1);
    MControl* window = GetWindow();
    // Actualise runs with the window's LaidOut flag cleared, and the flag is then restored, so any
    // check of LaidOut made during Actualise sees a window that is not laid out.
    const bool laidOut = window->HasFlag(MControlFlag::LaidOut);
    window->SetFlag(MControlFlag::LaidOut, false);
    Actualise();
    window->SetFlag(MControlFlag::LaidOut, laidOut);
    window->Refresh();
    if (notify)
        PostOnChange();
}

void MTabSet::SelectNeighbour(int32_t step)
{
    const int32_t next = GetSelected() + step;
    // There is no wrap-around: step -1 from tab 0 is ignored.
    if (next >= 0 && next < fTabs.GetCount())
        Select(next, true);
}

void MTabSet::Actualise()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The depth counter stops a nested call from running again while Actualise is already in
    // progress.
    if (fActualiseDepth > 0)
        return;
    ++fActualiseDepth;
    MEntryPoint("MTabSet::Actualise", [&] {
        const int32_t selected = GetSelected();
        // All other pages are hidden before the selected one is shown, so at most one page is
        // visible.
        for (int32_t i = 0; i < fTabs.GetCount(); ++i)
            if (fTabs[i]->page && i != selected)
                fTabs[i]->page->SetVisible(false);
        if (selected >= 0 && selected < fTabs.GetCount() && fTabs[selected]->page)
            fTabs[selected]->page->SetVisible(true);
        ScrollToTab(selected);
        UpdateTabControls();
    });
    --fActualiseDepth;
}

// --- Geometry ------------------------------------------------------------------------

MRectT<int> MTabSet::GetTabArea()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return GetClientRect();
}

MRectT<int> MTabSet::GetTabRect(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MRectT<int> area = GetTabArea();
    const int32_t n = fTabs.GetCount();
    if (n == 0)
        return area;
    int32_t left = 0, right = 0, overlap = 0;
    GetTabMetrics(left, right, overlap);
    // Each tab starts step pixels plus the earlier tabs' widths further right. With left 10, right
    // 10 and overlap 4, step is 16, so neighbours overlap by 4.
    const int32_t step = left + right - overlap;
    const auto width = [&](int32_t i) { return fTabs[i]->contentWidth + ContainerWidth(fTabs[i]); };
    MRectT<int> rect{0, area.y1, 0, area.y2};
    if (IsFitAllButtons()) {
        const int32_t w = area.x2 + 1 - area.x1;
        int32_t x0 = 0, x1 = 0;
        if (fFlags.Has(kEqualWidthsBit)) {
            // With w 400, n 4, left 10, right 10 and step 16: free = 400 - 1 - 20 - 48 = 331. For
            // index 1: x0 = 82 and x1 = 165, so the rect runs from 16 + 82 = 98 to 10 + 16 + 165 +
            // 10 = 201.
            const int32_t free = w - 1 - left - right - (n - 1) * step;
            x0 = free * index / n;
            x1 = free * (index + 1) / n;
        } else {
            // The space left after all tabs' own widths is shared out, each tab taking leftover /
            // remaining tabs. With a leftover of 10 over 3 tabs, the shares are 3, 3 and 4, so
            // rounding goes to the later tabs.
            int32_t leftover = w - n;
            for (int32_t j = 0; j < n; ++j)
                leftover -= step + width(j);
            for (int32_t j = 0; j < index; ++j) {
                const int32_t share = leftover / (n - j);
                x0 += share + width(j);
                leftover -= share;
            }
            x1 = leftover / (n - index) + x0 + width(index);
        }
        rect.x1 = area.x1 + index * step + x0;
        rect.x2 = area.x1 + left + index * step + x1 + right;
    } else {
        // Tabs sit end to end from the area's left, shifted by the scroll offset. A tab spans left
        // + width + right pixels with an inclusive x2, hence the -1.
        int32_t x = area.x1 - fScrollOffset;
        for (int32_t j = 0; j < index; ++j)
            x += step + width(j);
        rect.x1 = x;
        rect.x2 = x + left + width(index) - 1 + right;
    }
    return rect;
}

MRectT<int> MTabSet::GetTabContentRect(const MRectT<int>& rect)
{
    int32_t left = 0, right = 0, overlap = 0;
    GetTabMetrics(left, right, overlap);
    // The content lies between the left and right edge metrics, over the tab's full height.
    return {rect.x1 + left, rect.y1, rect.x2 - right, rect.y2};
}

int32_t MTabSet::TabAt(int32_t x, int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Where tabs overlap, the lower index wins; -1 means no tab.
    for (int32_t i = 0; i < fTabs.GetCount(); ++i)
        if (TabRectContains(GetTabRect(i), x, y))
            return i;
    return -1;
}

void MTabSet::ScrollToTab(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t n = fTabs.GetCount();
    // With fewer than two tabs, nothing scrolls, and the offset is reset.
    if (n < 2) {
        fScrollOffset = 0;
        return;
    }
    if (IsFitAllButtons())
        return;
    const int32_t old = fScrollOffset;
    const MRectT<int> area = GetTabArea();
    const MRectT<int> last = GetTabRect(n - 1);
    // When the last tab ends short of the right edge (for example after tabs shrank), the offset
    // is pulled back so the row ends at the edge. The clamp below stops it from going under 0.
    if (last.x2 < area.x2)
        fScrollOffset -= area.x2 - last.x2;
    const MRectT<int> rect = GetTabRect(std::clamp(index, 0, n - 1));
    // A tab out of view that fits and starts inside the area is aligned by its right edge;
    // otherwise it is aligned by its left edge. In area 0..299, a tab at 250..349 raises the
    // offset by 50.
    if (rect.x1 < area.x1 || rect.x2 > area.x2) {
        if (area.x2 - area.x1 > rect.x2 - rect.x1 && rect.x1 >= area.x1)
            fScrollOffset += rect.x2 - area.x2;
        else
            fScrollOffset += rect.x1 - area.x1;
    }
    fScrollOffset = std::max(fScrollOffset, 0);
    // Repainting and moving the arrows and containers happen only when the offset actually
    // changed.
    if (fScrollOffset != old) {
        Invalidate();
        UpdateTabControls();
    }
}

void MTabSet::UpdateTabControls()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t n = fTabs.GetCount();
    if (fLeftArrow && fRightArrow) {
        if (IsFitAllButtons() || n == 0) {
            fLeftArrow->SetVisible(false);
            fRightArrow->SetVisible(false);
        } else {
            fLeftArrow->SetVisible(true);
            fRightArrow->SetVisible(true);
            int32_t left = 0, right = 0, overlap = 0;
            GetTabMetrics(left, right, overlap);
            const MRectT<int> area = GetTabArea();
            // The left arrow is enabled when the tab found at area.x1 + right is past the first
            // one; 0 or -1 disables it.
            fLeftArrow->SetEnabled(TabAt(area.x1 + right, area.y1) > 0);
            const int32_t last = TabAt(area.x2 - left, area.y2);
            // The right arrow is enabled when the tab found at area.x2 - left is not the last one;
            // -1 disables it.
            fRightArrow->SetEnabled(last >= 0 && last <= n - 2);
        }
    }
    for (Button* tab : fTabs) {
        // A tab with an enable reference gets a switchable enable button in its container, created
        // once. It is rebound on every update so it reads and writes that outside bool in place.
        if (tab->enableReference) {
            if (!tab->enableButton) {
                const MContent faint = TabSetIconContent(kTabSetIconEnable, 60);
                tab->enableButton = AddTabButton(tab, "Enable", faint, true);
                tab->enableButton->SetMode(MButton::kSwitchable, true);
                tab->enableButton->SetSwitchedContent(TabSetIconContent(kTabSetIconEnable, 255));
                tab->enableButton->OnButtonClick.AddHandler(this, &MTabSet::OnEnableClicked);
            }
            tab->enableButton->SetVisible(true);
            tab->enableButton->SetSwitchedRef(MSwitchBinding::External(tab->enableReference));
        } else if (tab->enableButton) {
            // The button is only hidden, never removed, when the reference goes away, so it can be
            // shown again later.
            tab->enableButton->SetFlag(MControlFlag::Visible, false);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        MControl* container = fTabs[i]->container;
        if (!container)
            continue;
        // Each container is right-aligned in its tab's content rect and spans the content's full
        // height.
        const MRectT<int> content = GetTabContentRect(GetTabRect(i));
        const int32_t width = container->GetMinimalSize().x;
        container->SetPosition({content.x2 - width, content.y1});
        container->StoreSize({width + 1, content.y2 + 1 - content.y1});
    }
}

void MTabSet::UpdatePlacement()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // After the base places the control, the selection, the scroll and the per-tab controls are
    // recomputed for the new size, and open popups are refreshed.
    MControl::UpdatePlacement();
    Actualise();
    UpdateTabControls();
    for (Button* tab : fTabs)
        if (tab->popupWindow && tab->page)
            tab->popupWindow->Refresh();
}

void MTabSet::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    const int32_t n = fTabs.GetCount();
    // With no tabs, the minimal size is 0 by 0, whatever height was passed in.
    if (n == 0) {
        width = 0;
        height = 0;
        return;
    }
    // Runs first so enable buttons exist in their containers before the container widths are
    // measured.
    UpdateTabControls();
    MMeasuringDrawer measuring(this);
    MDrawer& drawer = *measuring;
    const int32_t left = drawer.GetMetric(kTabSetLeftMetric);
    const int32_t right = drawer.GetMetric(kTabSetRightMetric);
    const int32_t overlap = drawer.GetMetric(kTabSetOverlapMetric);
    // The height passed in serves as the minimum height. A wrapping text that is shorter than it
    // is re-measured at that height and takes the narrower width if that one is smaller.
    const int32_t incoming = height;
    int32_t tallest = incoming, widest = 0, sum = 0;
    for (Button* tab : fTabs) {
        int32_t cw = 0, ch = 0;
        GetContentExtent(tab->content, drawer, cw, ch);
        if (incoming > ch && IsContentWrapping(tab->content, drawer)) {
            const int32_t narrower = GetContentWidth(tab->content, drawer, incoming);
            if (narrower < cw) {
                cw = narrower;
                ch = incoming;
            }
        }
        // Stored for GetTabRect, which takes a tab's width from this value plus its container's.
        tab->contentWidth = cw;
        int32_t tabWidth = cw, tabHeight = ch;
        if (tab->container) {
            tabWidth += tab->container->GetMinimalSize().x;
            tabHeight = std::max(ch, tab->container->GetMinimalSize().y);
        }
        tallest = std::max(tallest, tabHeight);
        widest = std::max(widest, tabWidth);
        sum += tabWidth;
    }
    height = tallest;
    // A scrolling row needs room for only its widest tab. Equal widths need n of those, less the
    // overlaps: with left 10, right 10, widest 50, overlap 4 and n 3, that is 70 * 3 - 8 = 202.
    // Otherwise it is the sum of the actual widths.
    if (!IsFitAllButtons())
        width = left + right + widest;
    else if (fFlags.Has(kEqualWidthsBit))
        width = (left + right + widest) * n - overlap * (n - 1);
    else
        width = (left + right) * n - overlap * (n - 1) + sum;
}

// --- Painting ----------------------------------------------------------------------------

void MTabSet::PaintTabContent(MDrawer& drawer, int32_t index, const MRectT<int>& rect, uint8_t paintState)
{
    const uint8_t saved = drawer.GetState();
    // The paint state is replaced only while this tab's content is drawn, then restored for the
    // next tab.
    drawer.SetState(paintState);
    DrawContent(fTabs[index]->content, drawer, rect);
    drawer.SetState(saved);
}

void MTabSet::Paint(MDrawer* drawer)
{
    const int32_t n = fTabs.GetCount();
    if (n == 0 || !drawer)
        return;
    MStyle* style = GetStyle();
    // Bit 4 is cleared for all tabs and set again below only for the hovered tab.
    const uint8_t state = GetPaintState() & ~4;
    const MColor shape = drawer->GetColor(1);
    const MVector2DT<int> size = GetCurrentSize();
    const int32_t bottom = size.y - 1;
    const MRectT<int> clip = drawer->GetClipRect();
    const bool asTabSet = GetControlType() == kTabSetControlType;
    // When the control type is no longer the tab set's, the clip gets a faint shape fill; with
    // shape alpha 255 that is (256 * 30) >> 8 = 30. Instead of a style tab, the selected tab is
    // then filled with the full shape colour.
    if (!asTabSet) {
        MColor faint = shape;
        faint.alpha = static_cast<uint8_t>(((shape.alpha + 1) * 30) >> 8);
        drawer->FillRectangle(clip, faint, MColorOp::Alphablend);
    }
    const MRectT<int> area = GetTabArea();
    const int32_t selected = GetSelected();
    // Pass k = n paints the selected tab last so it lies over its neighbours; the main passes skip
    // it. A selection of -1 paints nothing extra.
    for (int32_t k = 0; k <= n; ++k) {
        // The selected tab last, over its neighbours.
        const int32_t i = k < n ? k : selected;
        if ((k < n && i == selected) || i < 0 || i >= n)
            continue;
        const MRectT<int> rect = GetTabRect(i);
        // Each tab is clipped to its own rect, the tab area, the incoming clip and the control's
        // rows 0 to bottom, and is skipped when nothing of it remains.
        MRectT<int> visible = Intersect(Intersect(rect, area), clip);
        visible.y1 = std::max(visible.y1, 0);
        visible.y2 = std::min(visible.y2, bottom);
        if (visible.IsEmpty())
            continue;
        drawer->SetClipRect(visible);
        // The frame always spans the control's full height, even when the tab area is smaller.
        const MRectT<int> frame{rect.x1, 0, rect.x2, bottom};
        if (asTabSet && style)
            style->PaintTabButton(this, drawer, frame, i == selected);
        else if (i == selected)
            drawer->FillRectangle(frame, shape, MColorOp::Alphablend);
        PaintTabContent(*drawer, i, GetTabContentRect(rect), static_cast<uint8_t>(state | (i == fHotTab ? 4 : 0)));
        drawer->SetClipRect(clip);
    }
}

// --- Tab menu and popups ---------------------------------------------------------------------

void MTabSet::ShowTabMenu()
{
    // Only one menu exists at a time. Item ids are the tab indexes, which OnTabMenuClosed selects.
    delete fTabMenu;
    fTabMenu = new MMenu(nullptr, "MTabSetContextMenu");
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        for (int32_t i = 0; i < fTabs.GetCount(); ++i) {
            auto* item = new MMenuItem();
            item->id = i;
            item->content = fTabs[i]->content;
            fTabMenu->AddItem(item);
        }
    }
    fTabMenu->OnClose.AddHandler(this, &MTabSet::OnTabMenuClosed);
    fTabMenu->ShowModalNonBlocking(this);
}

void MTabSet::OnTabMenuClosed(MOnNotifyParams*)
{
    // A menu closed without a choice reports a negative id and changes nothing.
    if (!fTabMenu || fTabMenu->GetChosenId() < 0)
        return;
    // Selected without notification, so that OnChange is posted just once, by the next line.
    Select(static_cast<int32_t>(fTabMenu->GetChosenId()), false);
    PostOnChange();
}

void MTabSet::ShowTabPopup(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A popup needs the owner's permission, a valid index and a page to move.
    if (!fFlags.Has(kPopupsAllowedBit) || index < 0 || index >= fTabs.GetCount() || !fTabs[index]->page)
        return;
    Button* tab = fTabs[index];
    if (!tab->popupWindow) {
        const MString id = MStringFormatter::Format("TabPopup{0}{1}", GetId(), index);
        // The window is held by unique_ptr while it is being built, then released into the tab,
        // which owns it from then on.
        auto window = std::make_unique<MWindow>(GetWindow(), id, tab->content.GetText(), 1);
        window->SetCaptionContent(tab->content);
        window->SetFlag(MControlFlag::SaveSubControlState, false);
        auto* container = new MContainer(window.get(), "PopupContainer");
        window->SetClientControl(container);
        // Only the page's children move into the popup; the page control itself stays in the tab
        // set.
        tab->page->ReparentChildren(container, false);
        tab->page->Refresh();
        window->OnClose.AddHandler(this, &MTabSet::OnTabPopupClosed);
        tab->popupContainer = container;
        tab->popupWindow = window.release();
        tab->popupWindow->PrepareWindowForDisplay();
        tab->popupWindow->Show();
        return;
    }
    // An existing popup is refreshed, shown and brought to the front rather than built again.
    tab->popupWindow->Refresh();
    tab->popupWindow->Show();
    tab->popupWindow->BringToFront();
}

void MTabSet::CloseTabPopup(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fFlags.Has(kPopupsAllowedBit) || index < 0 || index >= fTabs.GetCount())
        return;
    Button* tab = fTabs[index];
    if (!tab->popupWindow || !tab->page)
        return;
    // The children are moved back to the page before the window is deleted, so they survive its
    // destruction.
    tab->popupWindow->CloseOwnedWindow();
    tab->popupContainer->ReparentChildren(tab->page, false);
    delete tab->popupWindow;
    tab->popupWindow = nullptr;
    tab->popupContainer = nullptr;
    tab->page->Refresh();
}

void MTabSet::OnTabPopupClosed(MOnNotifyParams* params)
{
    // The closed window is matched to its tab by sender. A window that is no longer any tab's is
    // ignored.
    for (int32_t i = 0; i < fTabs.GetCount(); ++i)
        if (params && fTabs[i]->popupWindow && fTabs[i]->popupWindow == params->sender) {
            CloseTabPopup(i);
            return;
        }
}

// --- Input -----------------------------------------------------------------------------------

void MTabSet::UpdateHover(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // A repaint happens only when the hovered tab changes, including the change to -1 when the
    // pointer leaves the tabs.
    const int32_t hot = TabAt(point.x, point.y);
    if (hot != fHotTab) {
        fHotTab = hot;
        Invalidate();
    }
}

int32_t MTabSet::OnMessage(MGUIMessage& message)
{
    const MVector2DT<int> p{message.x - GetOrigin().x, message.y - GetOrigin().y};
    switch (message.kind) {
    case kMsgLeftDown: {
        const MRectT<int> area = GetTabArea();
        // Presses outside the tab area, and presses that miss every tab, select nothing but still
        // update the hover.
        const int32_t index = TabRectContains(area, p.x, p.y) ? TabAt(p.x, p.y) : -1;
        if (index >= 0) {
            // Command-click toggles the popup, and only for tabs with a page.
            if ((message.modifiers & kModCommand) && fTabs[index]->page) {
                // Without the owner's consent to popups nothing happens.
                if (fTabs[index]->popupWindow)
                    CloseTabPopup(index);
                else
                    ShowTabPopup(index);
            } else {
                Select(index, true);
            }
        }
        UpdateHover(p);
        return 1;
    }
    // The right press is swallowed, so the right release alone decides what happens.
    case kMsgRightDown:
        return 1;
    case kMsgRightUp:
        // A scrolling row shows the menu of all tabs. A fit-all row opens the popup of the tab
        // under the pointer instead.
        if (!IsFitAllButtons()) {
            ShowTabMenu();
        } else {
            const int32_t index = TabAt(p.x, p.y);
            if (index >= 0)
                ShowTabPopup(index);
        }
        return 1;
    case kMsgMouseMove:
        UpdateHover(p);
        return 1;
    case kMsgKeyDown:
        if (message.key == kKeyRight || message.key == kKeyLeft) {
            SelectNeighbour(message.key == kKeyRight ? 1 : -1);
            return 1;
        }
        return MControl::OnMessage(message);
    case kMsgKeyUp:
        if (message.key == kKeyRight || message.key == kKeyLeft)
            return 1;
        return MControl::OnMessage(message);
    default:
        return MControl::OnMessage(message);
    }
}

int32_t MTabSet::ProcessMessage(MControl* child, MGUIMessage& message)
{
    // Keys are first offered to the selected page's shortcuts, marked as pre-dispatch. A key-up is
    // consumed only when the page has a release entry for it; everything else falls through to the
    // base.
    if (message.kind == kMsgKeyDown || message.kind == kMsgKeyUp) {
        const int32_t selected = GetSelected();
        MControl* page = selected >= 0 && selected < fTabs.GetCount() ? fTabs[selected]->page : nullptr;
        if (page) {
            if (message.kind == kMsgKeyUp)
                return page->OnKeyboardShortcut.HasReleaseEntry(message.key, message.modifiers, true) ? 1 : 0;
            MOnKeyboardShortcutParams params;
            params.sender = page;
            params.key = message.key;
            params.modifiers = message.modifiers;
            params.x = message.x;
            params.y = message.y;
            params.preDispatch = 1;
            if (page->OnKeyboardShortcut.Call(MGetGlobalEventProcessor(), params))
                return 1;
        }
    }
    return MControl::ProcessMessage(child, message);
}

int32_t MTabSet::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Over any tab, the link cursor replaces the base's.
    if (TabAt(point.x, point.y) >= 0)
        return kTabSetCursorLink;
    return MControl::HitTest(point, custom);
}

// The usage told is what this tab set does: popups only where the owner
// allows them, the menu and the scroll buttons only on a scrolling row.
void MTabSet::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::GenerateDoc(item);
    const bool scrolling = !IsFitAllButtons();
    const bool popups = fFlags.Has(kPopupsAllowedBit);
    // Sentences that do not apply are null. The popup text differs because a right click opens
    // popups only in fit-all mode, as OnMessage shows.
    const char* popup = nullptr;
    if (popups)
        popup = scrolling ? "<control>Ctrl + Left mouse button</control> displays the whole tab in a popup window. "
                            "This comes handy when you want to have multiple tabs visible at the same time."
                          : "<control>Ctrl + Left mouse button or Right mouse button</control> displays the whole "
                            "tab in a popup window. This comes handy when you want to have multiple tabs visible "
                            "at the same time.";
    MWriteControlDoc(item, "Tab-set",
                     "Tab-set is typically used whereever there is too much to edit, but not enough space to fit. It "
                     "can be also used to switch between possible alternatives.",
                     {"<control>Left mouse button</control> selects a tab.", popup,
                      scrolling ? "<control>Right mouse button</control> shows a menu of all tabs." : nullptr,
                      "<control>Left and right arrows</control> select neighboring tab.",
                      scrolling ? "Click on one of the buttons on the border to scroll in the control and show "
                                  "currently invisible tabs."
                                : nullptr});
}

// --- State and XML ----------------------------------------------------------------------------

bool MTabSet::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::SaveState(item);
    // Besides the base state, only the selected index is stored.
    item.SetAttribute("selected", GetSelected());
    return true;
}

void MTabSet::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::LoadState(item);
    int32_t selected = GetSelected();
    ReadIntAttribute(item, "selected", selected);
    // Clamped to the current tab count. With no tabs, max(min(s, -1), 0) gives 0, and SetSelected
    // then ignores it.
    selected = std::max(std::min(selected, fTabs.GetCount() - 1), 0);
    Select(selected, false);
}

void MTabSet::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    int32_t fitAll = 0;
    // The layout changes only when the attribute is present.
    if (ReadIntAttribute(element, "fitallbuttons", fitAll))
        SetFitAllButtons(fitAll != 0);
    if (const MXMLItem* items = element.FindFirstSubItem("items"))
        for (const MXMLItem* item : items->GetSubItems())
            if (item && MString::CompareNoCase(item->name, MString("item")) == 0) {
                MContent content;
                LoadContentFromXml(content, *item);
                AddButton(content, nullptr);
            }
}
