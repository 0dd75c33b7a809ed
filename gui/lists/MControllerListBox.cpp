// The controller list boxes and their items.

#include "gui/lists/MControllerListBox.h"

#include "core/MSynchronizationObject.h"
#include "gui/lists/MListBoxTImpl.h"
#include "gui/lists/MListItems.h"

#include <memory>

namespace {

constexpr uint8_t kControllerNameLayout = 24; // single line, vertically centred

} // namespace

template <int32_t Kind>
MContent MControllerListBoxItemT<Kind>::GetItemContent() const
{
    // An item without a source shows an empty name.
    MContent content = MContent::FromText(source ? source->GetParameterName(Kind, index) : MString());
    content.SetTextLayoutFlags(kControllerNameLayout);
    return content;
}

template <int32_t Kind>
int32_t MControllerListBoxItemT<Kind>::GetOutsideCheck() const
{
    const uint8_t* enabled = source ? source->GetEnabledByte(Kind, index) : nullptr;
    // Only the check bits of the stored byte count. A missing source or byte reads as unchecked.
    return enabled ? LoadEnabledByte(*enabled) & kListItemCheckMask : 0;
}

template <int32_t Kind>
void MControllerListBoxItemT<Kind>::SetOutsideCheck(int32_t state)
{
    if (uint8_t* enabled = source ? source->GetEnabledByte(Kind, index) : nullptr)
        StoreEnabledByte(*enabled, state != 0 ? 1 : 0);
}

template <int32_t Kind>
void MControllerListBoxT<Kind>::SetSource(MControllerAssignmentSource* source)
{
    {
        // The lock is released before syncing, because SyncWithAssignments takes the write lock
        // itself.
        MSynchronizationGuard guard(this->GetLock(), MERWLock::kWrite);
        fSource = source;
        this->ClearItems();
    }
    SyncWithAssignments();
}

template <int32_t Kind>
bool MControllerListBoxT<Kind>::SyncWithAssignments()
{
    MSynchronizationGuard guard(this->GetLock(), MERWLock::kWrite);
    const int32_t count = fSource ? fSource->GetAssignmentCount(Kind) : 0;
    // fSyncing stops a nested rebuild. When the count is unchanged, the rows stay as they are;
    // they read their names and checks through the source and their index, so they still show
    // current values.
    if (fSyncing || count == this->GetItemCount())
        return false;
    fSyncing = true;
    struct SyncEnd {
        bool& flag;
        // Clears the flag on every way out of the function, an exception from AddItem included.
        ~SyncEnd() { flag = false; }
    } end{fSyncing};
    this->ClearItems();
    for (int32_t i = 0; i < count; ++i) {
        // The item stays in a unique_ptr until AddItem takes it, so the owning list holds every
        // added row.
        auto item = std::make_unique<MControllerListBoxItemT<Kind>>();
        item->flags = kListItemEnabled | kListItemHasCheckBox;
        item->source = fSource;
        item->index = i;
        this->AddItem(item.release());
    }
    return true;
}

template <int32_t Kind>
void MControllerListBoxT<Kind>::Actualise()
{
    if (!SyncWithAssignments()) // a rebuild actualises already
        Base::Actualise();
}

template <int32_t Kind>
int32_t MControllerListBoxT<Kind>::OnMessage(MGUIMessage& message)
{
    // A click or key acts on rows that match the lists as they are now.
    SyncWithAssignments();
    return Base::OnMessage(message);
}

// Both assignment kinds are instantiated here, because the template bodies exist only in this
// file.
template struct MControllerListBoxItemT<MControllerAssignmentSource::kControllers>;
template struct MControllerListBoxItemT<MControllerAssignmentSource::kNoteControllers>;
template class MListBoxT<MList<MControllerListBoxItem, MItemType::Owned>>;
template class MListBoxT<MList<MNoteControllerListBoxItem, MItemType::Owned>>;
template class MControllerListBoxT<MControllerAssignmentSource::kControllers>;
template class MControllerListBoxT<MControllerAssignmentSource::kNoteControllers>;
