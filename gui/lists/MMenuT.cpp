// The menu template joined to its list box, and its two instances: MMenu's
// and the combo edit's drop-down (with their list boxes).

#include "gui/lists/MMenu.h"

#include "core/MSynchronizationObject.h"
#include "gui/controls/MComboEdit.h"
#include "gui/lists/MListBoxTImpl.h"
#include "values/MGUIEnumerations.h"

// The list box is created without a parent, then turned into a 1×1 window under owner. The
// selection handler is attached before InitMenuWindow runs.
template <class TList>
MMenuT<TList>::MMenuT(MControl* owner, const MString& id) : MListBoxT<TList>(nullptr, id), MMenuChain(this)
{
    this->InitAsWindow(owner, MString(), 0, {0, 0}, {1, 1}, false);
    this->OnSelectionChange.AddHandler(this, &MMenuT::OnSelectionChanged);
    InitMenuWindow();
}

template <class TList>
MMenuT<TList>::~MMenuT() = default;

template <class TList>
MMenuItem* MMenuT<TList>::GetMenuItem(int32_t index)
{
    // An index outside the list gives null instead of reaching GetItem.
    return this->IsValidIndex(index) ? this->GetItem(index) : nullptr;
}

template <class TList>
int32_t MMenuT<TList>::ShowModal(MControl* owner)
{
    PrepareToShow(owner);
    MListBoxT<TList>::ShowModal(owner);
    // The result is Ok only when an item was chosen; a closed menu leaves the chosen id at -1,
    // which gives Cancel.
    return GetChosenId() != -1 ? MModalValue::Ok : MModalValue::Cancel;
}

template <class TList>
void MMenuT<TList>::ShowModalNonBlocking(MControl* owner)
{
    PrepareToShow(owner);
    MListBoxT<TList>::ShowModalNonBlocking(owner);
}

template <class TList>
void MMenuT<TList>::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    // The read lock spans both the list box's measurement and the menu's adjustment, so the item
    // list cannot change between the two steps.
    MSynchronizationGuard guard(this->GetLock(), MERWLock::kRead);
    MListBoxT<TList>::GetMinimalContentSize(width, height);
    ComputeMenuSize(width, height);
}

template <class TList>
int32_t MMenuT<TList>::OnMessage(MGUIMessage& message)
{
    // The menu handler sees each message first; any nonzero result consumes it, and only zero
    // passes the message to the list box.
    if (const int32_t result = HandleMenuMessage(message))
        return result;
    return MListBoxT<TList>::OnMessage(message);
}

template <class TList>
int32_t MMenuT<TList>::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    // Menus never set a custom cursor; the menu's own hit test decides the area.
    custom = nullptr;
    return MenuHitTest(point);
}

template <class TList>
void MMenuT<TList>::DrawItemContent(MDrawer* drawer, const MContent& content, const MRectT<int>& rect,
                                    uint8_t drawState, int32_t index)
{
    // DrawSubMenuArrow draws an entry's arrow and returns the rectangle left for the content,
    // which the list box then draws into.
    MListBoxT<TList>::DrawItemContent(drawer, content, DrawSubMenuArrow(drawer, rect, index), drawState, index);
}

template <class TList>
void MMenuT<TList>::SelectByMessage(const MGUIMessage& message, int32_t index)
{
    MListBoxT<TList>::SelectByMessage(message, index);
    AfterSelectByMessage(message);
}

template <class TList>
bool MMenuT<TList>::SaveState(MXMLItem& item)
{
    // Only the control's state is saved, bypassing the list box's own saved state.
    return MControl::SaveState(item);
}

template <class TList>
void MMenuT<TList>::LoadState(MXMLItem& item)
{
    MControl::LoadState(item);
    // The item marks are cleared under the write lock after the control state is loaded.
    MSynchronizationGuard guard(this->GetLock(), MERWLock::kWrite);
    ClearItemMarks();
}

template <class TList>
void MMenuT<TList>::OnSelectionChanged(MOnNotifyParams*)
{
    OnMenuSelectionChanged();
}

// These are explicit instantiations, since the list box bodies are included here: one pair for
// MMenu's item list and one for the combo edit's drop-down.
template class MListBoxT<MList<MMenuItem, MItemType::Owned>>;
template class MMenuT<MList<MMenuItem, MItemType::Owned>>;
template class MListBoxT<MList<MComboEdit::MenuItem, MItemType::Owned>>;
template class MMenuT<MList<MComboEdit::MenuItem, MItemType::Owned>>;
