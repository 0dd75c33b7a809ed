#pragma once
// The list box of the XML GUI dialect ("listbox") and the list-box instances
// over the two plain item classes.

#include "gui/lists/MListBoxT.h"
#include "gui/lists/MListItems.h"

extern template class MListBoxT<MList<MListBoxItem, MItemType::Owned>>;
extern template class MListBoxT<MList<MStringListBoxItem, MItemType::Owned>>;

// A list of plain strings.
using MStringListBox = MListBoxOf<MStringListBoxItem>;

class MListBox : public MListBoxOf<MListBoxItem> {
public:
    MListBox(MControl* parent, const MString& id) : MListBoxOf<MListBoxItem>(parent, id) {}

    // The template's attributes, then every "item" child as an item (enabled
    // and with a check box unless it says otherwise), then "selected"
    // (without notification) and "checkboxes" (the item checks).
    void LoadFromXml(const MXMLItem& element) override;
    // Appends an item showing the text.
    MListBoxItem* AddTextItem(const MString& text);
};

// Selects the first item whose text equals the text ignoring case, with the
// selection event when notify is set. A null list, an empty text or a text
// that no item shows changes nothing. True when an item was selected.
bool SelectListItemByText(MListBox* list, const MString& text, bool notify);
