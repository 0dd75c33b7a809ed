// The list-box instances over the plain items, and the "listbox" definition.

#include "gui/lists/MListBox.h"

#include <memory>

#include "gui/lists/MListBoxTImpl.h"

// Instantiates the template for both item classes from the bodies in MListBoxTImpl.h, which match
// the extern template declarations of the header.
template class MListBoxT<MList<MListBoxItem, MItemType::Owned>>;
template class MListBoxT<MList<MStringListBoxItem, MItemType::Owned>>;

void MListBox::LoadFromXml(const MXMLItem& element)
{
    MListBoxOf<MListBoxItem>::LoadFromXml(element);
    for (const MXMLItem* child : element.GetSubItems()) {
        if (MString::CompareNoCase(child->name, "item") != 0)
            continue;
        // The item stays in a unique_ptr while it reads its element, and is released only as
        // AddItem takes it over.
        auto item = std::make_unique<MListBoxItem>();
        item->LoadFromXml(*child);
        AddItem(item.release());
    }
    int32_t value = 0;
    if (ReadIntAttribute(element, "selected", value))
        SetSelected(value, false);
    MReadListFlag(element, "checkboxes", *this, MListFlag::ItemChecks);
}

MListBoxItem* MListBox::AddTextItem(const MString& text)
{
    auto item = std::make_unique<MListBoxItem>();
    item->content.Edit().SetText(text);
    MListBoxItem* added = item.get();
    AddItem(item.release());
    return added;
}

bool SelectListItemByText(MListBox* list, const MString& text, bool notify)
{
    if (!list)
        return false;
    // The match is made against each item's id, ignoring case; an empty text returns -1.
    const int32_t index = list->FindItemById(text);
    if (index < 0)
        return false;
    list->SetSelected(index, notify);
    return true;
}
