/*
 * Implements every member of the list-box template. Items live in an owning MList that the first
 * AddItem creates, and each change to items or options ends in Actualise, which clamps the current
 * index, sets the column count or width from the client width, runs UpdateRowLayout and repaints.
 * With a fixed item height the page is a grid of rows times columns, worked out by arithmetic.
 * Otherwise ColumnWalk measures each item and fills newspaper columns from the top. GetItemRect,
 * GetItemIndexAt, Paint and the input handlers all read the fFirstVisible, fPageCount and
 * fFullPageCount that UpdateRowLayout leaves, and mouse, wheel and keys all select through
 * SelectByMessage. Most members take the control's lock, for reading or writing, and call one
 * another while holding it.
 */
#pragma once
// The member bodies of MListBoxT. Included only by the .cpp files that make
// instances (template class MListBoxT<MList<Item, MItemType::Owned>>;), so
// that the many users of the list boxes see only the light declaration.

#include <algorithm>
#include <memory>

#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MRects.h"
#include "gui/MStyle.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MListControls.h"
#include "gui/controls/MScrollBar.h"
#include "gui/lists/MListBoxParts.h"
#include "gui/lists/MListBoxT.h"
#include "io/MXMLItem.h"

// --- Construction ---------------------------------------------------------------------

template <class TList>
MListBoxT<TList>::MListBoxT(MControl* parent, const MString& id) : MListBoxBase(parent, id, false)
{
    // OwnsList makes the destructor delete the item list; the other options start off until
    // LoadFromXml or a setter turns them on.
    SetListFlag(MListFlag::OwnsList, true);
    for (MListFlag flag : {MListFlag::MultiSelect, MListFlag::SelectOnMove, MListFlag::ItemMovable,
                           MListFlag::EnabledItemsOnly, MListFlag::DragSource})
        SetListFlag(flag, false);
    SetControlType(MListControlType("listbox"));
    // Dragging the scroll bar scrolls the page through OnScrollBarChanged, which hands the bar's
    // position to SetFirstVisible.
    fScrollBar->OnChange.AddHandler(this, &MListBoxT::OnScrollBarChanged);
    ApplyStyleDefaults();
}

template <class TList>
MListBoxT<TList>::~MListBoxT()
{
    if (HasListFlag(MListFlag::OwnsList))
        delete fItems;
    fItems = nullptr;
}

template <class TList>
void MListBoxT<TList>::OnScrollBarChanged(MOnNotifyParams*)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // SetFirstVisible clamps the position and, in a grid, aligns it to a row start, so the page
    // may differ slightly from the bar.
    SetFirstVisible(fScrollBar->GetPosition());
}

// --- Definition -------------------------------------------------------------------------

template <class TList>
void MListBoxT<TList>::LoadFromXml(const MXMLItem& element)
{
    MListBoxBase::LoadFromXml(element);
    // What the element leaves out stays as it is.
    MListBoxAttributes read;
    read.multiSelect = HasListFlag(MListFlag::MultiSelect);
    read.selectOnMove = HasListFlag(MListFlag::SelectOnMove);
    read.itemMovable = HasListFlag(MListFlag::ItemMovable);
    read.columnCount = fColumnCount;
    read.columnWidth = fColumnWidth;
    read.computeColumnCount = HasListFlag(MListFlag::ComputeColumnCount);
    read.LoadFromXml(element);
    SetListFlag(MListFlag::MultiSelect, read.multiSelect);
    SetListFlag(MListFlag::SelectOnMove, read.selectOnMove);
    SetListFlag(MListFlag::ItemMovable, read.itemMovable);
    // The setters keep their limits here too: a columncount of 0 becomes 1 and a columnwidth of 0
    // becomes 1. SetComputeColumnCount lays the list out again only when the flag changed and the
    // window is shown.
    SetColumnCount(read.columnCount);
    SetColumnWidth(read.columnWidth);
    SetComputeColumnCount(read.computeColumnCount);
    int32_t value = 0;
    // Without items every index is invalid and SetSelected does nothing; MListBox reads "selected"
    // again after adding its items.
    if (ReadIntAttribute(element, "selected", value))
        SetSelected(value, false);
}

template <class TList>
void MListBoxT<TList>::SetComputeColumnCount(bool on)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // An unchanged flag returns before any relayout.
    if (HasListFlag(MListFlag::ComputeColumnCount) == on)
        return;
    SetListFlag(MListFlag::ComputeColumnCount, on);
    if (IsWindowShown())
        Actualise();
}

template <class TList>
void MListBoxT<TList>::SetColumnCount(int32_t count)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The layout divides by it; more columns than any screen has pixels
    // would only overflow the sums of column widths.
    fColumnCount = std::clamp(count, 1, kMaximumListColumns);
}

template <class TList>
void MListBoxT<TList>::SetColumnWidth(int32_t width)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fColumnWidth = std::max(width, 1); // the layout divides by it
}

// --- Items ---------------------------------------------------------------------------------

template <class TList>
bool MListBoxT<TList>::IsValidIndex(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Before the first AddItem there is no list, so no index is valid.
    return fItems && index >= 0 && index < fItems->GetCount();
}

template <class TList>
typename MListBoxT<TList>::Item* MListBoxT<TList>::GetItem(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return (*fItems)[index];
}

template <class TList>
int32_t MListBoxT<TList>::GetItemCount()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fItems ? fItems->GetCount() : 0;
}

template <class TList>
void MListBoxT<TList>::AddItem(Item* item)
{
    // The item is held by a unique_ptr before the lock is taken, and its ownership then moves into
    // the list.
    std::unique_ptr<Item> owned(item);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The list is created on the first add and kept from then on, even when empty.
    if (!fItems)
        fItems = new TList();
    fItems->Add(std::move(owned));
    // Each add runs a full Actualise, so adding n items lays the list out n times.
    Actualise();
}

template <class TList>
void MListBoxT<TList>::RemoveItem(Item* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // An item that is not in the list gives an index that RemoveItemAt rejects, so nothing
    // happens.
    if (fItems)
        RemoveItemAt(IndexOfPointer(*fItems, item));
}

template <class TList>
void MListBoxT<TList>::RemoveItemAt(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!IsValidIndex(index))
        return;
    // Queued OnItemCheck calls carry the item pointer, so they are dropped before the item is
    // deleted.
    ForgetItem((*fItems)[index]);
    fItems->RemoveAt(index, false, true);
    // fCurrent may now be past the end; Actualise clamps it to the last item.
    Actualise();
}

template <class TList>
void MListBoxT<TList>::ClearItems()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fItems)
        return;
    OnItemCheck.ClearQueue(); // every item goes: no queued call may name one
    fItems->ClearPointerArray(false, true);
    // Every index goes back to the top so that an empty list keeps no stale positions.
    fCurrent = fAnchor = fFirstVisible = 0;
    Actualise();
}

template <class TList>
void MListBoxT<TList>::ForgetItem(Item* item)
{
    // Only calls still waiting in the queue are dropped; a call that is already running is not
    // affected.
    OnItemCheck.DropQueuedIf([item](const MOnItemParams<Item*>& params) { return params.item == item; });
}

template <class TList>
int32_t MListBoxT<TList>::FindItemById(const MString& id)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // An empty id never matches, so items without an id cannot be found; null entries are skipped.
    if (id.IsEmpty() || !fItems)
        return -1;
    for (int32_t i = 0; i < fItems->GetCount(); ++i)
        if ((*fItems)[i] && MString::CompareNoCase((*fItems)[i]->GetItemId(), id) == 0)
            return i;
    return -1;
}

template <class TList>
void MListBoxT<TList>::MoveItem(int32_t from, int32_t to)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fItems || fItems->IsEmpty())
        return;
    const int32_t last = fItems->GetCount() - 1;
    // Both ends are clamped: with 5 items, MoveItem(-3, 9) moves item 0 to index 4.
    fItems->MoveItem(std::clamp(from, 0, last), std::clamp(to, 0, last));
    // There is no Actualise, so fCurrent keeps its index and may now name a different item.
    Invalidate();
}

// --- Selection and checks ------------------------------------------------------------------

template <class TList>
void MListBoxT<TList>::SetSelected(int32_t index, bool notify)
{
    MSynchronizationGuard reading(GetLock(), MERWLock::kRead);
    // Selecting the item that is already current does nothing, and no notification is posted even
    // when notify is set.
    if (!IsValidIndex(index) || index == fCurrent)
        return;
    MSynchronizationGuard writing(GetLock(), MERWLock::kWrite);
    // With fixed heights the whole control is repainted; with variable heights only the old and
    // new items' rectangles are repainted, each taken while that item is still on the page.
    if (HasFixedItemHeight()) {
        Invalidate();
        // The anchor moves too, so a later Shift click ranges from this item.
        fCurrent = fAnchor = index;
    } else {
        InvalidateItem(fCurrent);
        fCurrent = fAnchor = index;
        InvalidateItem(index);
    }
    // Scrolling here may post OnScroll before the OnSelectionChange below.
    EnsureVisible(index);
    if (notify)
        PostNotification(OnSelectionChange);
}

template <class TList>
void MListBoxT<TList>::InvalidateItem(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!IsValidIndex(index))
        return;
    // An item off the page gets the empty rectangle, so nothing is repainted for it.
    const MRectT<int> rect = GetItemRect(index);
    if (!rect.IsEmpty())
        InvalidateRect(rect);
}

template <class TList>
void MListBoxT<TList>::SelectAll(bool select, bool notify)
{
    // Single selection keeps no per-item selected flags, so the call does nothing.
    if (!IsMultiSelect() || !fItems)
        return;
    // Every item is changed, including disabled ones, and the notification is posted even when no
    // flag changed.
    for (Item* item : *fItems)
        MSetListItemFlag(FlagsOf(item), kListItemSelected, select);
    if (notify)
        PostNotification(OnSelectionChange);
    Invalidate();
}

template <class TList>
void MListBoxT<TList>::SetItemSelected(int32_t index, bool select, bool notify)
{
    if (!IsMultiSelect() || !IsValidIndex(index))
        return;
    uint8_t& flags = FlagsOf((*fItems)[index]);
    // An unchanged flag returns before the repaint and the notification.
    if (((flags & kListItemSelected) != 0) == select)
        return;
    MSetListItemFlag(flags, kListItemSelected, select);
    InvalidateItem(index);
    if (notify)
        PostNotification(OnSelectionChange);
}

template <class TList>
int32_t MListBoxT<TList>::GetFirstSelectedIndex()
{
    if (!fItems)
        return -1;
    for (int32_t i = 0; i < fItems->GetCount(); ++i)
        if (FlagsOf((*fItems)[i]) & kListItemSelected)
            return i;
    return -1;
}

template <class TList>
int32_t MListBoxT<TList>::CheckOf(Item* item)
{
    // The choice is made at compile time for each item class; the outside state is masked down to
    // the check bits.
    if constexpr (kChecksLiveOutside)
        return item->GetOutsideCheck() & kListItemCheckMask;
    else
        return item->ItemFlags() & kListItemCheckMask;
}

template <class TList>
void MListBoxT<TList>::SetCheckOf(Item* item, int32_t state)
{
    if constexpr (kChecksLiveOutside) {
        item->SetOutsideCheck(state);
    } else {
        uint8_t& flags = item->ItemFlags();
        // Only the check bits are replaced; the selected, enabled and check-box bits of the byte
        // are kept.
        flags = static_cast<uint8_t>((flags & ~kListItemCheckMask) | (state & kListItemCheckMask));
    }
}

template <class TList>
void MListBoxT<TList>::ClearItemStates()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fItems)
        return;
    for (Item* item : *fItems) {
        // Clears checks and selections without repainting or notifying; LoadState sets the saved
        // states right after.
        SetCheckOf(item, 0);
        FlagsOf(item) &= static_cast<uint8_t>(~kListItemSelected);
    }
}

template <class TList>
void MListBoxT<TList>::SetItemCheck(int32_t index, int32_t state, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!IsValidIndex(index))
        return;
    Item* item = (*fItems)[index];
    // The states are compared after masking, so a state that differs only outside the check bits
    // changes nothing.
    if (CheckOf(item) == (state & kListItemCheckMask))
        return;
    SetCheckOf(item, state);
    InvalidateItem(index);
    if (notify)
        OnItemCheck.Post(MGetGlobalEventProcessor(), MOnItemParams<Item*>(nullptr, this, item));
}

template <class TList>
void MListBoxT<TList>::ToggleItemCheck(int32_t index, bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!IsValidIndex(index))
        return;
    const uint8_t flags = FlagsOf((*fItems)[index]);
    // Any non-zero state toggles to 0 (a state of 2 becomes 0), and 0 becomes 1.
    const int32_t state = CheckOf((*fItems)[index]) == 0 ? 1 : 0;
    // Clicking the box of a selected item in a multi-selection list applies the new state to every
    // selected, enabled item; otherwise a disabled item's box does nothing.
    if (IsMultiSelect() && (flags & kListItemSelected))
        SetCheckOfSelectedItems(state, notify);
    else if (flags & kListItemEnabled)
        SetItemCheck(index, state, notify);
}

template <class TList>
void MListBoxT<TList>::SetCheckOfSelectedItems(int32_t state, bool notify)
{
    if (!IsMultiSelect() || !fItems)
        return;
    for (int32_t i = 0; i < fItems->GetCount(); ++i) {
        const uint8_t flags = FlagsOf((*fItems)[i]);
        // Items that are selected but disabled keep their check.
        if ((flags & kListItemSelected) && (flags & kListItemEnabled))
            SetItemCheck(i, state, notify);
    }
    Invalidate();
}

template <class TList>
void MListBoxT<TList>::SelectByMessage(const MGUIMessage& message, int32_t index)
{
    // Button-up selects nothing, and an index outside the list is ignored: Up on item 0 asks for
    // -1 and is dropped.
    if (message.kind == kMsgLeftUp || !IsValidIndex(index))
        return;
    if (!IsMultiSelect()) {
        // Single selection goes through SetSelected, which notifies only when the current item
        // changed.
        SetSelected(index, true);
        return;
    }
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const bool ctrl = (message.modifiers & kModCommand) != 0;
    const bool shift = (message.modifiers & kModShift) != 0;
    // A plain or Shift click on another item first clears every selection; Ctrl keeps them.
    if (index != fCurrent && !ctrl) {
        for (Item* item : *fItems)
            MSetListItemFlag(FlagsOf(item), kListItemSelected, false);
        Invalidate();
    }
    if (shift) {
        // The range runs inclusively between anchor and index: anchor 2 and a Shift click on 5
        // select items 2 to 5, and the anchor stays at 2 for the next Shift click.
        const int32_t low = std::min(fAnchor, index), high = std::max(fAnchor, index);
        for (int32_t i = std::max(low, 0); i <= high && i < fItems->GetCount(); ++i)
            MSetListItemFlag(FlagsOf((*fItems)[i]), kListItemSelected, true);
        InvalidateItem(index);
        InvalidateItem(fCurrent);
        fCurrent = index; // the anchor stays, the page does not scroll
    } else {
        uint8_t& flags = FlagsOf((*fItems)[index]);
        // Ctrl toggles the item; a plain click on the item that is already current leaves its flag
        // as it is.
        if (ctrl)
            flags ^= kListItemSelected;
        else if (index != fCurrent)
            flags |= kListItemSelected;
        InvalidateItem(index);
        // SetSelected moves current and anchor and scrolls, without its own notification, since
        // one OnSelectionChange is posted below for the whole action.
        SetSelected(index, false);
    }
    // Posted for every multi-selection action, even when no flag changed.
    PostNotification(OnSelectionChange);
}

// --- Layout -----------------------------------------------------------------------------------

template <class TList>
int32_t MListBoxT<TList>::ClientWidth() const
{
    // Client edges are inclusive: x1 = 0 and x2 = 99 give a width of 100.
    return GetClientRect().x2 + 1 - GetClientRect().x1;
}

template <class TList>
int32_t MListBoxT<TList>::ClientHeight() const
{
    return GetClientRect().y2 + 1 - GetClientRect().y1;
}

template <class TList>
void MListBoxT<TList>::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // With fixed heights the minimal item height becomes the font's line height, so GetItemHeight
    // never returns less than one line of text.
    if (HasFixedItemHeight())
        fMinimalItemHeight = MListFontHeight(*this);
    // Each column needs room for a check box and its two margins; the height is rows times the row
    // height, so rows of 20 pixels and 2 minimal rows ask for 40.
    width = (GetCheckBoxSize() + 2 * fCheckMargin) * fColumnCount;
    height = GetItemHeight() * fMinimalVisibleRows;
}

template <class TList>
void MListBoxT<TList>::UpdatePlacement()
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // The base placement runs under the write lock; Actualise then takes the lock itself and
        // lays the items out for the new client rectangle.
        MListBoxBase::UpdatePlacement();
    }
    Actualise();
}

template <class TList>
void MListBoxT<TList>::Actualise()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!fItems) {
        // Without a list UpdateRowLayout sets the page counts and the scroll range to zero.
        UpdateRowLayout();
        Invalidate();
        return;
    }
    const int32_t count = fItems->GetCount();
    if (fCurrent < 0)
        fCurrent = 0;
    // With EnabledItemsOnly the current index moves forward to the first enabled item at or after
    // it.
    if (HasListFlag(MListFlag::EnabledItemsOnly))
        while (fCurrent < count && !(FlagsOf((*fItems)[fCurrent]) & kListItemEnabled))
            ++fCurrent;
    // If no enabled item follows, the walk runs to count and is clamped back to the last item,
    // enabled or not: with 4 items and items 1 to 3 disabled, a current of 1 ends at 3.
    if (fCurrent >= count)
        fCurrent = count - 1;
    // An empty list gives count - 1 = -1, which is raised to 0.
    if (fCurrent < 0)
        fCurrent = 0;
    const int32_t width = ClientWidth();
    // Computing columns: a width of 250 with columns of 100 gives 2. Otherwise the width is split:
    // 250 over 3 columns gives columns of 83.
    if (HasListFlag(MListFlag::ComputeColumnCount))
        fColumnCount = std::max(1, width / fColumnWidth);
    else
        fColumnWidth = std::max(1, width / fColumnCount);
    UpdateRowLayout();
    // A multi-selection list with items always ends with at least one selected item: the current
    // one.
    if (IsMultiSelect() && count > 0 && GetFirstSelectedIndex() < 0)
        FlagsOf((*fItems)[fCurrent]) |= kListItemSelected;
    Invalidate();
}

template <class TList>
void MListBoxT<TList>::SetScrollRange(int32_t maximum, int32_t page)
{
    // The bar may clamp the position to the new range, so the first visible item is read back from
    // it.
    fScrollBar->SetRange(0, maximum, fFirstVisible, page, false);
    fFirstVisible = fScrollBar->GetPosition();
}

template <class TList>
int32_t MListBoxT<TList>::MeasureItem(Item* item, MDrawer& drawer, int32_t width)
{
    // Rows as tall as their content, never below the minimal row height
    // (0 unless the owner set one).
    if constexpr (requires { item->MeasureItemHeight(*this, drawer, width); }) {
        // Item-measured heights still never fall below the minimal item height.
        return std::max(item->MeasureItemHeight(*this, drawer, width), fMinimalItemHeight);
    } else {
        const auto& content = item->GetItemContent();
        // A width below 1 leaves no room to wrap, so the content is measured unwrapped.
        return std::max(width < 1 ? GetContentUnwrappedHeight(content, drawer)
                                  : GetContentHeight(content, drawer, width, nullptr),
                        fMinimalItemHeight);
    }
}

template <class TList>
int32_t MListBoxT<TList>::GetItemContentHeight(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!IsValidIndex(index))
        return 0;
    Item* item = (*fItems)[index];
    int32_t width = ClientWidth();
    // Check-box space is taken only when checks are on and the item has a box: a width of 200 with
    // margin 4 and box 13 leaves 179.
    if (HasItemChecks() && (FlagsOf(item) & kListItemHasCheckBox))
        width -= 2 * fCheckMargin + GetCheckBoxSize();
    MMeasuringDrawer drawer(this);
    return MeasureItem(item, *drawer, width);
}

// Walks the newspaper columns of variable heights from an item, as the page
// shows them: an item that does not fit ends its column, except in the last
// column, where it is shown cut off and ends the walk. An item taller than a
// whole column fits in no later column either: it is shown cut off at the top
// of its column and ends the walk, so that the walk never runs through the
// remaining columns without placing an item.
template <class TList>
struct MListBoxT<TList>::ColumnWalk {
    MListBoxT& list;
    MMeasuringDrawer drawer;
    int32_t width;
    int32_t clientHeight;

    // clientHeight is taken once when the walk is made; a walk is valid only while the client
    // rectangle stays the same.
    explicit ColumnWalk(MListBoxT& owner) : list(owner), drawer(&owner), clientHeight(owner.ClientHeight())
    {
        width = owner.ClientWidth();
    }
    int32_t Height(int32_t index)
    {
        Item* item = (*list.fItems)[index];
        int32_t available = width;
        if (list.HasItemChecks() && (FlagsOf(item) & kListItemHasCheckBox))
            available -= 2 * list.fCheckMargin + list.GetCheckBoxSize();
        // Height shares its measurement with GetItemContentHeight, so layout, hit tests and
        // painting agree on each item's height.
        return list.MeasureItem(item, *drawer, available);
    }
    // Visits every item on the page from first: visit(index, column, top,
    // height); a visit that answers false stops the walk. True when the walk
    // passed the end of the list with every item whole.
    template <class Visit>
    bool Run(int32_t first, Visit visit)
    {
        // With a client height of 100, one column and items of 40: items 0 and 1 fit at tops 0 and
        // 40, and item 2 at top 80 ends past 100. It is visited as cut off, and the walk stops.
        const int32_t count = list.fItems->GetCount();
        const int32_t columns = list.fColumnCount;
        int32_t index = first;
        for (int32_t column = 0; column < columns && index < count; ++column) {
            int32_t top = 0;
            while (index < count) {
                const int32_t height = Height(index);
                const bool fits = top + height <= clientHeight;
                // An item that does not fit moves to the next column, except in the last column or
                // when it already stands at the top of its column; there it is visited cut off and
                // the walk ends.
                if (!fits && column != columns - 1 && top > 0)
                    break;
                if (!visit(index, column, top, height, fits) || !fits)
                    return false;
                top += height;
                ++index;
            }
        }
        // False when columns ran out before the list did.
        return index >= count;
    }
};

template <class TList>
bool MListBoxT<TList>::WalkColumns(ColumnWalk& walk, int32_t first, int32_t& pageCount, int32_t& fullPageCount,
                                   int32_t& bottom)
{
    // pageCount counts every item visited, including a cut-off last one; fullPageCount counts only
    // whole ones.
    pageCount = fullPageCount = bottom = 0;
    return walk.Run(first, [&](int32_t, int32_t, int32_t top, int32_t height, bool fits) {
        ++pageCount;
        fullPageCount += fits ? 1 : 0;
        bottom = top + height;
        return true;
    });
}

template <class TList>
void MListBoxT<TList>::UpdateRowLayout()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t count = fItems ? fItems->GetCount() : 0;
    // An empty list has no page, and the scroll bar gets an empty range.
    if (count == 0) {
        fPageCount = fFullPageCount = 0;
        fScrollBar->SetRange(0, 0, 0, 1, false);
        return;
    }
    const int32_t clientHeight = ClientHeight();
    if (HasFixedItemHeight()) {
        const int32_t height = GetItemHeight();
        // Client height 100, rows of 30 and 2 columns: 3 rows with 10 pixels left, 6 whole items,
        // and a page of 8 because the partial row is counted.
        const int32_t rows = clientHeight / height, rest = clientHeight % height;
        fVisibleRows = std::max(rows, 0);
        fFullPageCount = fVisibleRows * fColumnCount;
        fPageCount = fFullPageCount + (rest != 0 ? fColumnCount : 0);
        // With several columns the range covers whole rows.
        const int32_t maximum =
            fColumnCount == 1 ? count - 1 : (count + fColumnCount - 1) / fColumnCount * fColumnCount;
        SetScrollRange(maximum, fFullPageCount);
        return;
    }
    ColumnWalk walk(*this);
    int32_t page = 0, full = 0, used = 0;
    // When the walk reaches the end of the list, the space left below it is filled by pulling
    // earlier items onto the page.
    if (WalkColumns(walk, fFirstVisible, page, full, used)) {
        // The end of the list is on the page: earlier items come back while
        // they fit. In one column the walk placed every item from the first
        // whole, one below the other, so the last one's bottom is what they use.
        if (fColumnCount == 1) {
            // With 70 pixels used of 100, an earlier item of 25 is pulled in (95 used); a next one
            // of 30 would overflow, so the walk stops.
            while (fFirstVisible > 0) {
                const int32_t height = walk.Height(fFirstVisible - 1);
                if (used + height > clientHeight)
                    break;
                used += height;
                --fFirstVisible;
                ++page;
                ++full;
            }
        } else {
            while (fFirstVisible > 0) {
                int32_t tryPage = 0, tryFull = 0, tryBottom = 0;
                // In several columns each earlier start is walked again, and it is kept only if
                // the end is still reached and every item on the page is whole.
                if (!WalkColumns(walk, fFirstVisible - 1, tryPage, tryFull, tryBottom) || tryPage != tryFull)
                    break;
                --fFirstVisible;
                page = tryPage;
                full = tryFull;
            }
        }
    }
    // At least one whole item, so that scrolling and EnsureVisible always move by at least one;
    // the page is never smaller than the whole part.
    fFullPageCount = std::max(full, 1);
    fPageCount = std::max(page, fFullPageCount);
    // In variable mode the range is the item indices, with the whole items as the page.
    SetScrollRange(count - 1, fFullPageCount);
}

template <class TList>
void MListBoxT<TList>::SetFirstVisible(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t count = fItems ? fItems->GetCount() : 0;
    if (count == 0)
        return;
    const int32_t full = fFullPageCount, columns = fColumnCount;
    int32_t target = index;
    // The last whole page ends at the end of the list: with 10 items, 4 whole and a request for 8,
    // the first visible item becomes 6.
    if (columns == 1 || !HasFixedItemHeight()) {
        if (index + full > count)
            target = count - full;
    } else {
        // A grid starts on a row: with 3 columns, a request for 7 becomes 6. The end is limited to
        // the last row plus one row.
        target = MAlignDown(index, columns);
        if (target + full > count + columns)
            target = MAlignDown(count + columns - full, columns);
    }
    // When more items fit than exist, the target goes negative and is clamped to 0.
    target = std::clamp(target, 0, count - 1);
    // An unchanged page returns before the repaint, the relayout and OnScroll.
    if (target == fFirstVisible)
        return;
    fFirstVisible = target;
    Invalidate();
    // In variable mode the relayout may pull fFirstVisible back again to fill the page.
    UpdateRowLayout();
    PostNotification(OnScroll);
}

template <class TList>
void MListBoxT<TList>::EnsureVisible(int32_t index)
{
    MSynchronizationGuard reading(GetLock(), MERWLock::kRead);
    const int32_t count = fItems ? fItems->GetCount() : 0;
    if (count == 0)
        return;
    const int32_t i = std::clamp(index, 0, count - 1);
    // A full page count of 0 means no layout has been done yet, so the item simply becomes the
    // first visible one.
    if (fFullPageCount == 0) {
        SetFirstVisible(i);
        return;
    }
    if (i < fFirstVisible) {
        SetFirstVisible(i);
        Invalidate();
        return;
    }
    // An item already among the whole items of the page needs no scrolling.
    if (i < fFirstVisible + fFullPageCount)
        return;
    MSynchronizationGuard writing(GetLock(), MERWLock::kWrite);
    // The item becomes the last whole one: with 5 whole items, index 7 puts item 3 first.
    SetFirstVisible(i + 1 - fFullPageCount);
    // Taller items coming into view (or a grid row rounded down) may leave i
    // below the page: step on while the page still moves.
    const int32_t step = HasFixedItemHeight() ? fColumnCount : 1;
    // The loop ends as soon as SetFirstVisible no longer moves the page, so a clamped page cannot
    // make it spin.
    while (i >= fFirstVisible + fFullPageCount && fFullPageCount >= 1) {
        const int32_t before = fFirstVisible;
        SetFirstVisible(fFirstVisible + step);
        if (fFirstVisible == before)
            break;
    }
    Invalidate();
}

template <class TList>
int32_t MListBoxT<TList>::GetItemIndexAt(int32_t x, int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const int32_t count = fItems ? fItems->GetCount() : 0;
    if (count == 0)
        return -1;
    const MRectT<int>& client = GetClientRect();
    // Columns of 100 with x 250 pixels into the client give column 2; points left or right of the
    // client are clamped to the first or last column.
    const int32_t column = std::clamp((x - client.x1) / fColumnWidth, 0, fColumnCount - 1);
    const int32_t dy = y - client.y1;
    if (HasFixedItemHeight())
        return std::clamp(dy / GetItemHeight() * fColumnCount + column + fFirstVisible, 0, count - 1);
    ColumnWalk walk(*this);
    // An item measuring 0 pixels counts as 1, so the steps above and below
    // the page never divide by 0.
    if (dy < 0)
        return std::clamp(fFirstVisible + dy / std::max(1, walk.Height(fFirstVisible)), 0, count - 1);
    if (dy > client.y2 - client.y1)
        return std::clamp(fFirstVisible + fPageCount + (y - client.y2) / std::max(1, walk.Height(fFirstVisible)), 0,
                          count - 1);
    int32_t found = -1, next = fFirstVisible;
    // The walk stops on the first item of the column whose bottom lies below the point, or once it
    // passes that column.
    walk.Run(fFirstVisible, [&](int32_t index, int32_t itemColumn, int32_t top, int32_t height, bool) {
        if (itemColumn > column)
            return false;
        next = index + 1;
        if (itemColumn == column && top + height > dy) {
            found = index;
            return false;
        }
        return true;
    });
    if (found < 0)
        found = next + (column == fColumnCount - 1 ? 1 : 0);
    return std::clamp(found, 0, count - 1);
}

template <class TList>
MRectT<int> MListBoxT<TList>::GetItemRect(int32_t index)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MRectT<int> rect{0, 0, -1, -1};
    const int32_t count = fItems ? fItems->GetCount() : 0;
    // Items before the first visible one or beyond the page get the empty rectangle, which callers
    // test with IsEmpty.
    if (count == 0 || index < fFirstVisible || index >= fFirstVisible + fPageCount)
        return rect;
    const MRectT<int>& client = GetClientRect();
    if (HasFixedItemHeight()) {
        const int32_t k = index - fFirstVisible, height = GetItemHeight();
        // Slot 7 of 3 columns, 100 wide and 20 high, lies in column 1 of row 2: 100 pixels right
        // of and 40 pixels below the client corner.
        rect.x1 = client.x1 + k % fColumnCount * fColumnWidth;
        rect.y1 = client.y1 + k / fColumnCount * height;
        rect.x2 = rect.x1 + fColumnWidth - 1;
        rect.y2 = rect.y1 + height - 1;
        return rect;
    }
    ColumnWalk walk(*this);
    // Variable mode walks the page until it meets the item; an item that the walk never reaches
    // keeps the empty rectangle.
    walk.Run(fFirstVisible, [&](int32_t at, int32_t column, int32_t top, int32_t height, bool) {
        if (at != index)
            return true;
        const int32_t left = client.x1 + column * fColumnWidth;
        rect = {left, client.y1 + top, left + fColumnWidth - 1, client.y1 + top + height - 1};
        return false;
    });
    return rect;
}

template <class TList>
MRectT<int> MListBoxT<TList>::GetItemCheckBoxRect(int32_t index)
{
    const MRectT<int> rect = GetItemRect(index);
    if (rect.IsEmpty())
        return rect;
    // The box is centred on the fixed row height, or on the item's measured content height when
    // rows vary.
    const int32_t height = HasFixedItemHeight() ? GetItemHeight() : GetItemContentHeight(index);
    return MListCheckBoxRect(rect, height, fCheckMargin, GetCheckBoxSize());
}

// --- Painting -------------------------------------------------------------------------------

template <class TList>
void MListBoxT<TList>::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    if (!fItems || !drawer)
        return;
    MDrawerClip clip(*drawer);
    const MRectT<int>& client = GetClientRect();
    // Nothing is drawn when the client lies outside the clip or no layout has placed a page yet.
    if (!clip.Intersect(client, true) || fPageCount < 1 || fFirstVisible < 0)
        return;
    const MRectT<int> pageClip = drawer->GetClipRect();
    for (int32_t k = 0; k < fPageCount; ++k) {
        const int32_t index = fFirstVisible + k;
        if (index >= fItems->GetCount())
            break;
        const MRectT<int> rect = GetItemRect(index);
        if (rect.y1 > client.y2)
            break;
        // Each item is drawn clipped to its own rectangle within the page clip, so content cannot
        // spill onto its neighbours.
        const MRectT<int> itemClip = Intersect(pageClip, rect);
        if (itemClip.IsEmpty())
            continue;
        drawer->SetClipRect(itemClip);
        DrawItem(drawer, rect, index);
    }
}

template <class TList>
void MListBoxT<TList>::DrawItem(MDrawer* drawer, const MRectT<int>& rect, int32_t index)
{
    MStyle* style = GetStyle();
    Item* item = (*fItems)[index];
    // The check bits come from CheckOf, so checks kept outside the item are drawn too.
    uint8_t flags = static_cast<uint8_t>((FlagsOf(item) & ~kListItemCheckMask) | CheckOf(item));
    const bool current = index == fCurrent;
    // In single selection the current item is drawn as selected; in multi-selection only the flags
    // decide.
    if (current && !IsMultiSelect())
        flags |= kListItemSelected;
    uint8_t state = GetPaintState();
    // A disabled item draws with the lowest bit of the paint state cleared.
    if (!(flags & kListItemEnabled))
        state &= static_cast<uint8_t>(~1u);
    MDrawerStateScope scope(*drawer, state);
    int32_t contentLeft = rect.x1;
    if (style)
        style->PaintItemBackground(this, drawer, rect, flags, current);
    if (HasItemChecks() && (flags & kListItemHasCheckBox)) {
        const MRectT<int> box = GetItemCheckBoxRect(index);
        if (style)
            style->PaintItemCheckBox(this, drawer, flags, box);
        // The content starts one margin right of the check box.
        contentLeft = box.x2 + fCheckMargin;
    }
    DrawItemContent(drawer, item->GetItemContent(), {contentLeft, rect.y1, rect.x2, rect.y2}, state, index);
}

template <class TList>
void MListBoxT<TList>::DrawItemContent(MDrawer* drawer, const MContent& content, const MRectT<int>& rect,
                                       uint8_t drawState, int32_t)
{
    MDrawerStateScope scope(*drawer, drawState);
    // The content is inset by 2 pixels on each side.
    DrawContent(content, *drawer, {rect.x1 + 2, rect.y1, rect.x2 - 2, rect.y2});
}

template <class TList>
void MListBoxT<TList>::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MListBoxBase::GenerateDoc(item);
    MWriteListBoxDoc(item, IsMultiSelect(), HasListFlag(MListFlag::ItemMovable));
}

// --- Input ------------------------------------------------------------------------------------

template <class TList>
int32_t MListBoxT<TList>::OnMessage(MGUIMessage& message)
{
    // Without items every message goes to the base, as do the message kinds numbered above
    // kMsgKeyUp.
    if (!fItems || fItems->IsEmpty() || message.kind > kMsgKeyUp)
        return MListBoxBase::OnMessage(message);
    // Message coordinates are made relative to the control's origin, the space of GetClientRect.
    const MVector2DT<int> point{message.x - GetOrigin().x, message.y - GetOrigin().y};
    switch (message.kind) {
    case kMsgLeftDown:
    case kMsgLeftUp:
    case kMsgMouseMove:
        return HandleMouse(message, point) ? 1 : MListBoxBase::OnMessage(message);
    case kMsgWheel: {
        // With select-on-move the wheel is swallowed and does nothing.
        if (HasListFlag(MListFlag::SelectOnMove))
            return 1;
        // A visible scroll bar turns the wheel into scrolling rather than selection.
        if (fScrollBar->IsVisible())
            return fScrollBar->OnMessage(message);
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        const int32_t steps = MListWheelSteps(message.wheel);
        // Otherwise the wheel moves the selection against its sign: one notch of +120 moves back
        // one item, or one row in a grid.
        SelectByMessage(message, fCurrent - steps * (HasFixedItemHeight() ? fColumnCount : 1));
        return 1;
    }
    case kMsgKeyDown:
    case kMsgKeyUp:
        return HandleKey(message);
    default:
        return MListBoxBase::OnMessage(message);
    }
}

template <class TList>
bool MListBoxT<TList>::HandleMouse(MGUIMessage& message, MVector2DT<int> point)
{
    const bool inside = MListContains(GetClientRect(), point);
    const bool selectOnMove = HasListFlag(MListFlag::SelectOnMove);
    // Left-down, and a move with select-on-move, start a selection and forget any earlier drag.
    if (message.kind == kMsgLeftDown || (message.kind == kMsgMouseMove && selectOnMove)) {
        fDragOrigin = fDragPosition = -1;
        // A press outside the client is consumed without changing anything.
        if (!inside)
            return true;
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        fButtonDown = true;
        const int32_t index = GetItemIndexAt(point.x, point.y);
        if (!IsValidIndex(index))
            return true;
        const uint8_t flags = FlagsOf((*fItems)[index]);
        // A check box toggles only on a press, never when the pointer merely moves over it with
        // select-on-move.
        if (message.kind == kMsgLeftDown && HasItemChecks() && (flags & kListItemHasCheckBox) &&
            MListContains(GetItemCheckBoxRect(index), point)) {
            ToggleItemCheck(index, true);
            return true;
        }
        // With EnabledItemsOnly a disabled item is not selected, although fButtonDown is already
        // set.
        if (HasListFlag(MListFlag::EnabledItemsOnly) && !(flags & kListItemEnabled))
            return true;
        SelectByMessage(message, index);
        return true;
    }
    if (message.kind == kMsgLeftUp) {
        // A release always ends an item drag, even outside the client; outside, the release then
        // goes to the base.
        FinishItemMove();
        if (!inside)
            return false;
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        if (GetItemIndexAt(point.x, point.y) == fCurrent)
            SelectByMessage(message, fCurrent);
        return true;
    }
    // A move without select-on-move.
    if (!fButtonDown)
        return true;
    // A move with the button down, and without select-on-move, may start a drag-and-drop of the
    // control, drag the selected items, or both.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const int32_t index = GetItemIndexAt(point.x, point.y);
    if (HasListFlag(MListFlag::DragSource) && inside && IsValidIndex(index))
        StartDragDrop();
    if (HasListFlag(MListFlag::ItemMovable))
        DragItemsTo(index);
    return true;
}

template <class TList>
void MListBoxT<TList>::DragItemsTo(int32_t target)
{
    // Nothing moves while the pointer stays over the current item or lies outside the list.
    if (!IsValidIndex(target) || target == fCurrent)
        return;
    // The origin is taken on the first step and kept until FinishItemMove, so the events report
    // the whole drag.
    if (fDragOrigin < 0)
        fDragOrigin = fCurrent;
    const int32_t delta = target - fCurrent;
    const int32_t count = fItems->GetCount();
    if (!IsMultiSelect()) {
        fItems->MoveItem(fCurrent, target);
    } else if (delta < 0) {
        // Selected items keep their order and pack against the top.
        int32_t next = 0;
        // Moving up, selected items keep their order and pack upward: with items 2 and 4 selected
        // and a delta of -3, item 2 goes to 0 and item 4 to 1.
        for (int32_t i = 0; i < count; ++i) {
            if (!(FlagsOf((*fItems)[i]) & kListItemSelected))
                continue;
            const int32_t to = std::clamp(std::max(next, i + delta), 0, count - 1);
            fItems->MoveItem(i, to);
            next = to + 1;
        }
    } else {
        // Moving down mirrors this from the bottom, so the lowest selected item is placed first.
        int32_t last = count - 1;
        for (int32_t i = count - 1; i >= 0; --i) {
            if (!(FlagsOf((*fItems)[i]) & kListItemSelected))
                continue;
            const int32_t to = std::clamp(std::min(last, i + delta), 0, count - 1);
            fItems->MoveItem(i, to);
            last = to - 1;
        }
    }
    fCurrent = fAnchor = fDragPosition = target;
    EnsureVisible(target);
    Invalidate();
    // OnItemMoving fires at once for each step, while OnItemMoved is posted only once, when the
    // drag ends.
    OnItemMoving.Fire(MOnItemParams<MVector2DT<int>>(nullptr, this, {fDragOrigin, fDragPosition}));
}

template <class TList>
void MListBoxT<TList>::FinishItemMove()
{
    fButtonDown = false;
    if (fDragOrigin < 0)
        return;
    OnItemMoved.Post(MGetGlobalEventProcessor(),
                     MOnItemParams<MVector2DT<int>>(nullptr, this, {fDragOrigin, fDragPosition}));
    // Clearing the origin makes a second call report nothing.
    fDragOrigin = -1;
}

template <class TList>
void MListBoxT<TList>::OnDragFinished(MControl*, MVector2DT<int>, bool accepted)
{
    // A drag that left the list as a drag-and-drop reports no move.
    if (accepted)
        fDragOrigin = -1;
    // FinishItemMove also clears fButtonDown, so later moves drag nothing.
    FinishItemMove();
}

template <class TList>
int32_t MListBoxT<TList>::HandleKey(MGUIMessage& message)
{
    const bool down = message.kind == kMsgKeyDown;
    const bool fixed = HasFixedItemHeight();
    const int32_t count = fItems->GetCount();
    int32_t target = -1;
    switch (message.key) {
    case kKeyHome:
        target = 0;
        break;
    case kKeyEnd:
        target = count - 1;
        break;
    case kKeyPageUp:
        // Page keys step by the whole page, partial items included; a target outside the list is
        // ignored by SelectByMessage.
        target = fCurrent - fPageCount;
        break;
    case kKeyPageDown:
        target = fCurrent + fPageCount;
        break;
    case kKeyUp:
        // In a grid Up and Down move by a whole row; with variable heights they move by one item.
        target = fCurrent - (fixed ? fColumnCount : 1);
        break;
    case kKeyDown:
        target = fCurrent + (fixed ? fColumnCount : 1);
        break;
    case kKeyLeft:
    case kKeyRight:
        // Left and Right act only with two or more columns, and only on key down.
        if (fColumnCount >= 2 && down)
            target = SideTarget(message.key == kKeyRight);
        break;
    case kKeyReturn:
        return HandleReturn(message);
    // Ctrl+A selects everything in a multi-selection list; otherwise the key goes to the base.
    case 'A':
        if (!(message.modifiers & kModCommand) || !IsMultiSelect())
            return MListBoxBase::OnMessage(message);
        if (down)
            SelectAll(true, true);
        return 1;
    default:
        return MListBoxBase::OnMessage(message);
    }
    // Key-up of a navigation key is consumed without selecting.
    if (down) {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        SelectByMessage(message, target);
    }
    return 1;
}

template <class TList>
int32_t MListBoxT<TList>::SideTarget(bool right)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // In a grid the neighbouring index is the item in the next column of the same row.
    if (HasFixedItemHeight())
        return fCurrent + (right ? 1 : -1);
    const MRectT<int> rect = GetItemRect(fCurrent);
    const MRectT<int>& client = GetClientRect();
    const int32_t middle = (rect.x1 + rect.x2) / 2;
    // With variable heights Left picks the item at the same height in the column to the left, or
    // the first visible item from the first column or off the page; Right picks the item to the
    // right, or the last item on the page.
    if (!right)
        return !rect.IsEmpty() && rect.x1 >= client.x1 + fColumnWidth ? GetItemIndexAt(middle - fColumnWidth, rect.y1)
                                                                        : fFirstVisible;
    return !rect.IsEmpty() && rect.x2 <= client.x2 - fColumnWidth ? GetItemIndexAt(middle + fColumnWidth, rect.y1)
                                                                   : fFirstVisible + fPageCount - 1;
}

template <class TList>
int32_t MListBoxT<TList>::HandleReturn(MGUIMessage& message)
{
    const bool down = message.kind == kMsgKeyDown;
    // In multi-selection Return toggles the current item's selection.
    if (IsMultiSelect()) {
        if (down && IsValidIndex(fCurrent))
            SetItemSelected(fCurrent, !(FlagsOf((*fItems)[fCurrent]) & kListItemSelected), true);
        return 1;
    }
    // Otherwise Return toggles the check of a current item that has a box.
    if (HasItemChecks() && IsValidIndex(fCurrent) && (FlagsOf((*fItems)[fCurrent]) & kListItemHasCheckBox)) {
        if (down)
            ToggleItemCheck(fCurrent, true);
        return 1;
    }
    // With no OnEnter handler, Return goes to the base handler.
    if (OnEnter.GetHandlerCount() == 0)
        return MListBoxBase::OnMessage(message);
    if (down)
        PostNotification(OnEnter);
    return 1;
}

template <class TList>
int32_t MListBoxT<TList>::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        // Over an item's check box the cursor shows whether the box can be clicked: the link
        // cursor when the item is enabled, the no cursor when it is not.
        if (HasItemChecks() && fItems && !fItems->IsEmpty()) {
            const int32_t index = GetItemIndexAt(point.x, point.y);
            if (IsValidIndex(index)) {
                const uint8_t flags = FlagsOf((*fItems)[index]);
                if ((flags & kListItemHasCheckBox) && MListContains(GetItemCheckBoxRect(index), point))
                    return (flags & kListItemEnabled) ? kListLinkCursor : kListNoCursor;
            }
        }
    }
    return MListBoxBase::HitTest(point, custom);
}

// --- Saved state --------------------------------------------------------------------------------

template <class TList>
bool MListBoxT<TList>::SaveState(MXMLItem& element)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    bool wrote = MListBoxBase::SaveState(element);
    // Checks kept outside the items are never written to the saved state.
    if (!fItems || kChecksLiveOutside)
        return wrote;
    // The current item is saved by its id; an item with an empty id is not saved.
    if (IsValidIndex(fCurrent) && (*fItems)[fCurrent]) {
        const MString id = (*fItems)[fCurrent]->GetItemId();
        if (!id.IsEmpty()) {
            element.SetAttribute("selected", id);
            wrote = true;
        }
    }
    const bool checks = HasItemChecks(), multi = IsMultiSelect();
    if (!checks && !multi)
        return wrote;
    for (Item* item : *fItems) {
        if (!item)
            continue;
        const MString id = item->GetItemId();
        const uint8_t flags = FlagsOf(item);
        // Checks are saved only while checks are on, and selections only in multi-selection lists.
        const int32_t check = checks ? flags & kListItemCheckMask : 0;
        const bool selected = multi && (flags & kListItemSelected);
        // Items without an id, or with nothing to record, get no entry.
        if (id.IsEmpty() || (check == 0 && !selected))
            continue;
        MXMLItem* entry = element.AddSubItem("item");
        entry->SetAttribute("id", id);
        if (check != 0)
            entry->SetAttribute("check", check);
        if (selected)
            entry->SetAttribute("selected", 1);
        wrote = true;
    }
    return wrote;
}

template <class TList>
void MListBoxT<TList>::LoadState(MXMLItem& element)
{
    MListBoxBase::LoadState(element);
    // Checks that live outside the list are never saved here, and clearing
    // them would switch off what they stand for.
    if constexpr (kChecksLiveOutside)
        return;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // All states are cleared first, so items missing from the saved state come back unchecked and
    // unselected.
    ClearItemStates();
    if (!fItems)
        return;
    if (const MAttribute* selected = element.FindAttribute("selected")) {
        const int32_t index = FindItemById(selected->value);
        // Restoring the selection notifies, as the restored checks and selections below do.
        if (index >= 0)
            SetSelected(index, true);
    }
    if (!IsMultiSelect() && !HasItemChecks())
        return;
    for (const MXMLItem* entry : element.GetSubItems()) {
        if (MString::CompareNoCase(entry->name, "item") != 0)
            continue;
        // An entry without an id looks up the empty string, finds nothing and is skipped.
        const int32_t index = FindItemById(entry->GetAttribute("id", MString()));
        if (index < 0)
            continue;
        int32_t check = 0, selected = 0;
        ReadIntAttribute(*entry, "check", check);
        ReadIntAttribute(*entry, "selected", selected);
        // A check is restored only on an item that shows a box; SetItemSelected does nothing
        // outside multi-selection.
        if (HasItemChecks() && (FlagsOf((*fItems)[index]) & kListItemHasCheckBox))
            SetItemCheck(index, check, true);
        SetItemSelected(index, selected != 0, true);
    }
}
