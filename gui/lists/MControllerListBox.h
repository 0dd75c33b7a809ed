#pragma once
// The MIDI settings window's two lists: the plug-in's MIDI controller
// assignments ("Controllers") and note controller assignments
// ("NoteControllers"). A row shows the name of the parameter its assignment
// drives and its check box switches the assignment; both live in the
// assignment, so an item is only an index, checked against the plug-in's
// list at every use. The list box builds its rows anew whenever a list's
// length has changed.

#include "gui/lists/MListBoxT.h"
#include "values/MContent.h"
#include "values/MControllerAssignmentSource.h"

template <int32_t Kind>
struct MControllerListBoxItemT {
    uint8_t flags = 0;
    MControllerAssignmentSource* source = nullptr;
    int32_t index = 0;

    uint8_t& ItemFlags() { return flags; }
    // A fresh content each time: the name may change under the item.
    MContent GetItemContent() const;
    MString GetItemId() const { return MString(); }
    // The assignment's "Enabled" & 3; 0 once the assignment is gone.
    int32_t GetOutsideCheck() const;
    // Any state but 0 stores 1; nothing for a missing assignment.
    void SetOutsideCheck(int32_t state);
};

using MControllerListBoxItem = MControllerListBoxItemT<MControllerAssignmentSource::kControllers>;
using MNoteControllerListBoxItem = MControllerListBoxItemT<MControllerAssignmentSource::kNoteControllers>;

extern template class MListBoxT<MList<MControllerListBoxItem, MItemType::Owned>>;
extern template class MListBoxT<MList<MNoteControllerListBoxItem, MItemType::Owned>>;

template <int32_t Kind>
class MControllerListBoxT : public MListBoxOf<MControllerListBoxItemT<Kind>> {
public:
    using Base = MListBoxOf<MControllerListBoxItemT<Kind>>;

    MControllerListBoxT(MControl* parent, const MString& id) : Base(parent, id) {}

    // Shows the source's assignments, one row each in list order (enabled,
    // with a check box).
    void SetSource(MControllerAssignmentSource* source);
    MControllerAssignmentSource* GetSource() const { return fSource; }
    // Rebuilds the rows when the source's count differs from theirs; true
    // when it did.
    bool SyncWithAssignments();

    void Actualise() override;
    int32_t OnMessage(MGUIMessage& message) override;

private:
    MControllerAssignmentSource* fSource = nullptr;
    bool fSyncing = false; // adding rows actualises, which must not sync again
};

using MControllerListBox = MControllerListBoxT<MControllerAssignmentSource::kControllers>;
using MNoteControllerListBox = MControllerListBoxT<MControllerAssignmentSource::kNoteControllers>;

extern template class MControllerListBoxT<MControllerAssignmentSource::kControllers>;
extern template class MControllerListBoxT<MControllerAssignmentSource::kNoteControllers>;
