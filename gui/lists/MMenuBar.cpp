// The menu bar: entries, their geometry and painting, menu mode and the
// definition reader.

#include "gui/lists/MMenuBar.h"

#include <algorithm>
#include <memory>

#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MGUIMessage.h"
#include "gui/MStyle.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MControlContent.h"
#include "gui/lists/MDrawerClip.h"
#include "gui/lists/MMenu.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kMenuBarHighlightColor = 4; // MStdColor "blue"
constexpr int32_t kMenuBarLinkCursor = 4;     // MStdCursor "link"

// The element name is compared without regard to case.
bool IsMenuBarItemElement(const MXMLItem& element) { return MString::CompareNoCase(element.name, "item") == 0; }

// A style metric looked up by name. A bar without a style gives 0, so its entries then have no
// margins and no overlap.
int32_t MenuBarMetric(MControl* bar, const char* name)
{
    MStyle* style = bar->GetStyle();
    return style ? style->GetMetric(MStdMetric::EnumFromName(name)) : 0;
}

}  // namespace

void MStyle::PaintMenuBarItem(MControl* bar, MDrawer* drawer, const MRectT<int>& rect, int32_t state, uint32_t)
{
    // Only state 1, which Paint passes for the highlighted entry, is tinted, with the bar's blue
    // blended over the entry. The enabled mask is not used here.
    if (state == 1)
        drawer->FillRectangle(rect, bar->GetColor(kMenuBarHighlightColor), MColorOp::Alphablend);
}

// --- Entries --------------------------------------------------------------------------

template <class TMenu>
MMenuBarT<TMenu>::Item::Item(const MContent& itemContent, TMenu* itemMenu, bool ownsMenu, bool enabled)
    : content(itemContent), menu(itemMenu),
      flags(static_cast<uint8_t>((ownsMenu ? kOwnsMenu : 0) | (enabled ? kEnabled : 0)))
{
    // The entry hooks a corrector onto its menu. If the menu refuses the attachment, the entry
    // keeps no menu and behaves as an entry that acts at once.
    if (menu && !menu->SetAttachment(kCorrectorTag, new ItemCorrector(this), true))
        menu = nullptr;
}

template <class TMenu>
MMenuBarT<TMenu>::Item::~Item()
{
    if (menu) {
        if (OwnsMenu()) {
            // The menu's tag set deletes the corrector, which clears menu.
            delete menu;
        } else if (auto* corrector = dynamic_cast<ItemCorrector*>(menu->GetAttachment(kCorrectorTag));
                   corrector && corrector->item == this) {
            // A menu that outlives the entry keeps no corrector of it.
            corrector->item = nullptr;
            menu->RemoveAttachment(kCorrectorTag);
        }
    }
    // Only dataKind 2 has its data deleted by the entry.
    if (dataKind == 2)
        delete data;
    dataKind = 0;
}

// --- The bar --------------------------------------------------------------------------

template <class TMenu>
MMenuBarT<TMenu>::MMenuBarT(MControl* parent, const MString& id) : MControl(parent, id)
{
    SetControlType(kMenuBarControlType);
    // The bar keeps its height when the window grows.
    SetLayoutRatio({GetLayoutRatio().x, 0});
    // The bar takes input so it can receive the keys and the focus handled in OnMessage.
    SetFlag(MControlFlag::AcceptsInput);
    SetFlag(MControlFlag::PressRedraw);
    ApplyStyleDefaults();
}

template <class TMenu>
MMenuBarT<TMenu>::~MMenuBarT()
{
    fItems.ClearPointerArray(false, true);
}

template <class TMenu>
void MMenuBarT<TMenu>::AddItem(Item* item)
{
    // Ownership is taken before the write lock, so the entry is deleted if anything after this
    // point throws.
    std::unique_ptr<Item> owned(item);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fItems.Add(std::move(owned));
}

// The padding before each entry's content, read from the style on every call.
template <class TMenu>
int32_t MMenuBarT<TMenu>::LeftSize()
{
    return MenuBarMetric(this, "menubarleftsize");
}

template <class TMenu>
int32_t MMenuBarT<TMenu>::RightSize()
{
    return MenuBarMetric(this, "menubarrightsize");
}

template <class TMenu>
int32_t MMenuBarT<TMenu>::OverlapSize()
{
    return MenuBarMetric(this, "menubaroverlapsize");
}

template <class TMenu>
void MMenuBarT<TMenu>::MeasureItems(int32_t availableHeight)
{
    // With no entries or no style, the sizes from the last measurement stay.
    if (fItems.GetCount() == 0 || !GetStyle())
        return;
    MMeasuringDrawer measuring(this);
    MDrawer& drawer = *measuring;
    for (Item* item : fItems) {
        item->content.Edit().alignment = static_cast<uint8_t>(MAlignment::CenterCenter);
        int32_t width = 0, height = 0;
        GetContentExtent(item->content, drawer, width, height);
        // An entry lower than the bar whose content does not wrap is stretched to the bar height,
        // and its width is measured again at that height with the larger value kept. Example:
        // content of 40×14 in a 22-pixel bar becomes at least 40×22.
        if (height < availableHeight && !IsContentWrapping(item->content, drawer)) {
            width = std::max(width, GetContentWidth(item->content, drawer, availableHeight));
            height = availableHeight;
        }
        item->width = width;
        item->height = height;
    }
}

template <class TMenu>
void MMenuBarT<TMenu>::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const int32_t count = fItems.GetCount();
    if (count == 0) {
        width = 0;
        height = 0;
        return;
    }
    // On entry, height is the available height given to MeasureItems.
    MeasureItems(height);
    const int32_t margins = LeftSize() + RightSize();
    int32_t sum = 0, tallest = 0;
    for (const Item* item : fItems) {
        sum += item->width + margins;
        tallest = std::max(tallest, item->height);
    }
    // Neighbouring entries share the overlap. Example: 3 entries 40 wide with margins 6 + 6 and
    // overlap 4 give 3 × 52 − 2 × 4 = 148.
    width = sum - (count - 1) * OverlapSize();
    height = tallest;
}

template <class TMenu>
void MMenuBarT<TMenu>::UpdatePlacement()
{
    // The base placement comes first so the client rectangle is current, then the entries are
    // measured at its height.
    MControl::UpdatePlacement();
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MRectT<int>& client = GetClientRect();
    MeasureItems(client.y2 + 1 - client.y1);
}

template <class TMenu>
MRectT<int> MMenuBarT<TMenu>::GetItemRect(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (index < 0 || index >= fItems.GetCount())
        return {0, 0, -1, -1};
    const MRectT<int>& client = GetClientRect();
    const int32_t left = LeftSize(), right = RightSize(), overlap = OverlapSize();
    int32_t x = client.x1;
    for (int32_t i = 0; i < index; ++i)
        x += fItems[i]->width + left + right - overlap;
    return {x, client.y1, x + left + fItems[index]->width + right - 1, client.y2};
}

template <class TMenu>
int32_t MMenuBarT<TMenu>::GetItemAt(MVector2DT<int> point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    for (int32_t i = 0; i < fItems.GetCount(); ++i) {
        const MRectT<int> rect = GetItemRect(i);
        // The first match wins, so where two entries overlap the earlier one gets the point.
        if (point.x >= rect.x1 && point.x <= rect.x2 && point.y >= rect.y1 && point.y <= rect.y2)
            return i;
    }
    return -1;
}

template <class TMenu>
void MMenuBarT<TMenu>::PaintItemContent(MDrawer* drawer, int32_t index, const MRectT<int>& rect, uint8_t paintState)
{
    MDrawerStateScope state(*drawer, paintState);
    DrawContent(fItems[index]->content, *drawer, rect);
}

template <class TMenu>
void MMenuBarT<TMenu>::PaintEntry(MDrawer* drawer, int32_t index, int32_t state, uint8_t paintState)
{
    MRectT<int> rect = GetItemRect(index);
    // The entry covers the full control height, not just the client rectangle.
    rect.y1 = 0;
    rect.y2 = GetCurrentSize().y - 1;
    const MRectT<int>& client = GetClientRect();
    // It is clipped only horizontally, to the client area, and nothing is drawn when that clip is
    // empty.
    const MRectT<int> clip{std::max(rect.x1, client.x1), rect.y1, std::min(rect.x2, client.x2), rect.y2};
    MDrawerClip record(*drawer);
    if (!record.Intersect(clip, true))
        return;
    Item* item = fItems[index];
    if (MStyle* style = GetStyle())
        style->PaintMenuBarItem(this, drawer, rect, state, item->IsEnabled() ? ~0u : 0u);
    PaintItemContent(drawer, index, {rect.x1 + LeftSize(), rect.y1, rect.x2 - RightSize(), rect.y2}, paintState);
}

template <class TMenu>
void MMenuBarT<TMenu>::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (fItems.GetCount() == 0)
        return;
    const uint8_t paintState = GetPaintState();
    // The normal entries are painted first and the highlighted one is skipped here.
    for (int32_t i = 0; i < fItems.GetCount(); ++i)
        if (i != fHighlighted)
            PaintEntry(drawer, i, 0, paintState);
    // Last, so that it lies above its neighbours where they overlap.
    if (fHighlighted >= 0 && fHighlighted < fItems.GetCount())
        PaintEntry(drawer, fHighlighted, 1, paintState);
}

template <class TMenu>
void MMenuBarT<TMenu>::CloseItemMenu(int32_t index)
{
    if (index < 0 || index >= fItems.GetCount())
        return;
    Item* item = fItems[index];
    // Only an enabled entry with a menu has anything to close.
    if (!item->IsEnabled() || !item->menu)
        return;
    item->menu->CloseSubMenus();
    // CloseWindow is used, not CloseMenu, so no kMsgMenuClosed comes back to this bar.
    item->menu->CloseWindow();
}

template <class TMenu>
void MMenuBarT<TMenu>::SetHighlighted(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The old entry's menu closes when the highlight moves or menu mode is off. Highlighting the
    // same entry again in menu mode keeps its menu open.
    if (index != fHighlighted || !fActive)
        CloseItemMenu(fHighlighted);
    if (index != fHighlighted) {
        fHighlighted = index;
        Invalidate();
        PostOnChange();
    }
    // A menu opens only in menu mode and for an enabled entry that has a menu.
    if (!fActive || index < 0 || index >= fItems.GetCount())
        return;
    Item* item = fItems[index];
    if (!item->IsEnabled() || !item->menu)
        return;
    const MRectT<int> rect = GetItemRect(index);
    const MVector2DT<int> window = GetWindow()->GetPosition();
    const MVector2DT<int> origin = GetOrigin();
    // The menu goes below the bar at the entry's left edge, in screen coordinates. Example: entry
    // x1 48, origin (0, 0), window at (100, 50) and a bar 22 high give (148, 72). The bar is both
    // the style source and the notify target.
    item->menu->ShowAtPoint({rect.x1 + origin.x + window.x, origin.y + GetCurrentSize().y + window.y}, this, this);
}

template <class TMenu>
void MMenuBarT<TMenu>::OnMenuClosed(MGUIMessage& message)
{
    // Any close of the menu ends menu mode.
    fActive = false;
    auto* control = static_cast<MControl*>(message.pointer);
    TMenu* menu = dynamic_cast<TMenu*>(control);
    if (message.parameter == MModalValue::Cancel) {
        // Nothing chosen: the same entry again closes its menu and stays lit.
        SetHighlighted(fHighlighted);
    } else {
        // A choice posts OnMenu with the menu and its chosen item, then clears the highlight.
        OnMenu.Post(MGetGlobalEventProcessor(),
                    MOnMenuParams(nullptr, this, menu, menu ? static_cast<void*>(menu->GetChosenItem()) : nullptr));
        SetHighlighted(-1);
    }
    // The bar's window is raised again over the closed menu.
    if (MControl* window = GetWindow())
        window->BringToFront();
}

template <class TMenu>
int32_t MMenuBarT<TMenu>::OnMessage(MGUIMessage& message)
{
    switch (message.kind) {
    case kMsgLeftDown:
    case kMsgMouseMove: {
        const MRectT<int>& client = GetClientRect();
        // The point is taken at the client area's vertical middle, so only x picks the entry
        // wherever the pointer is in the bar's height.
        const MVector2DT<int> point{message.x - GetOrigin().x, (client.y1 + client.y2) / 2};
        if (message.kind == kMsgLeftDown)
            fActive = !fActive;
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        const int32_t index = GetItemAt(point);
        if (message.kind == kMsgLeftDown && index >= 0 && !fItems[index]->menu && !fItems[index]->IsEnabled()) {
            // A disabled entry that would act at once chooses nothing.
            fActive = false;
            SetHighlighted(index);
        } else if (message.kind == kMsgLeftDown && index >= 0 && !fItems[index]->menu) {
            // An entry that acts at once.
            Item* item = fItems[index];
            item->OnChosen.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, item));
            OnMenu.Post(MGetGlobalEventProcessor(), MOnMenuParams(nullptr, this, nullptr, item));
            fActive = false;
            SetHighlighted(-1);
        } else {
            SetHighlighted(index);
        }
        return 1;
    }
    case kMsgMouseLeave:
        // The highlight is dropped on leave only when the bar has no focus and is not in menu
        // mode.
        if (!HasFocus() && !fActive)
            SetHighlighted(-1);
        break;
    case kMsgKeyDown:
        if (message.key == kKeyReturn) {
            // Return enters menu mode and opens the highlighted entry's menu.
            fActive = true;
            SetHighlighted(fHighlighted);
            return 1;
        }
        if (message.key == kKeyRight || message.key == kKeyLeft) {
            const int32_t step = message.key == kKeyRight ? 1 : -1;
            // The ends do not wrap.
            if (fItems.GetCount() > 0)
                SetHighlighted(std::clamp(fHighlighted + step, 0, fItems.GetCount() - 1));
            return 1;
        }
        // Any other key lights the first entry when none is lit.
        if (fHighlighted < 0)
            SetHighlighted(0);
        break;
    case kMsgKeyUp:
        // The releases of the keys handled on key-down are reported as consumed.
        if (message.key == kKeyReturn || message.key == kKeyRight || message.key == kKeyLeft)
            return 1;
        if (fHighlighted < 0)
            SetHighlighted(0);
        break;
    case kMsgFocusGained:
        if (fHighlighted < 0)
            SetHighlighted(0);
        break;
    case kMsgFocusLost:
        // Losing the focus clears the highlight, which also closes the entry's menu.
        SetHighlighted(-1);
        break;
    case kMsgMenuClosed:
        OnMenuClosed(message);
        return 1;
    default:
        break;
    }
    return MControl::OnMessage(message);
}

template <class TMenu>
int32_t MMenuBarT<TMenu>::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        const int32_t index = GetItemAt(point);
        // Enabled entries show the link cursor with no custom cursor. Anywhere else is left to the
        // base class, which is called after the lock is released.
        if (index >= 0 && fItems[index]->IsEnabled()) {
            custom = nullptr;
            return kMenuBarLinkCursor;
        }
    }
    return MControl::HitTest(point, custom);
}

// The template's members are defined only in this file, so the MMenu instance is made here.
template class MMenuBarT<MMenu>;

void MMenuBar::LoadFromXml(const MXMLItem& element)
{
    // The entries and their menus are records of the description.
    const MXmlRecordBudget budget;
    MControl::LoadFromXml(element);
    for (const MXMLItem* child : element.GetSubItems()) {
        if (!IsMenuBarItemElement(*child))
            continue;
        // Each "item" child costs one record. A nested "item" makes a menu costing kXmlMenuRecords
        // more, and it is read from the same child.
        ChargeXmlRecords(1);
        std::unique_ptr<MMenu> menu;
        for (const MXMLItem* grandChild : child->GetSubItems()) {
            if (IsMenuBarItemElement(*grandChild)) {
                ChargeXmlRecords(kXmlMenuRecords);
                menu = std::make_unique<MMenu>(nullptr, MString());
                menu->LoadFromXml(*child);
                break;
            }
        }
        MContent content;
        LoadContentFromXml(content, *child);
        auto item = std::make_unique<Item>(content, menu.get(), true, true);
        // If the entry refused the menu, the unique_ptr still owns it and deletes it at the end of
        // the loop body. Otherwise the entry owns it.
        if (item->menu)
            menu.release();
        AddItem(item.release());
    }
}
