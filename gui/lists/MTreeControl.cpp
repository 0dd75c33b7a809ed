/*
 * Implements the plain tree item and the tree control built on it. Items own their children and
 * link them to one another as siblings. LoadFromXml on an item reads its content and flags, builds
 * its children recursively from nested "item" elements, and reports the selected item. The
 * control's LoadFromXml reads the template attributes and takes ownership of the items, builds a
 * new root from the first "item" element, calls Actualise, then applies the selection and the
 * "checkboxes", "showroot" and "open" attributes.
 */
#include "gui/lists/MTreeControl.h"

#include "gui/MContentDrawing.h"
#include "gui/lists/MTreeControlTImpl.h"

namespace {

bool IsTreeItemElement(const MXMLItem& element)
{
    // Element names match ignoring case, so "Item" counts too.
    return MString::CompareNoCase(element.name, "item") == 0;
}

} // namespace

MTreeControlItem::MTreeControlItem()
{
    content.SetTextLayoutFlags(static_cast<uint8_t>(content.GetTextLayoutFlags() | MContentData::LayoutSingleLine));
}

MTreeControlItem::~MTreeControlItem()
{
    children.ClearPointerArray(false, true);
    // Data is deleted only when dataKind marks it as owned.
    if (dataKind == kListItemOwnsData)
        delete data;
}

void MTreeControlItem::AddChild(MTreeControlItem* child)
{
    // The unique_ptr frees the child if Add throws.
    std::unique_ptr<MTreeControlItem> owned(child);
    child->parent = this;
    child->level = level + 1;
    child->next = nullptr;
    // previous is read before Add, so it is the old last child. With children A and B, a new C
    // gets previous B, and B's next becomes C.
    child->previous = children.IsEmpty() ? nullptr : children[children.GetCount() - 1];
    children.Add(std::move(owned));
    if (child->previous)
        child->previous->next = child;
}

MTreeControlItem* MTreeControlItem::LoadFromXml(const MXMLItem& element)
{
    LoadContentFromXml(content, element);
    LoadListItemFlags(flags, element);
    LoadListItemFlagBit(flags, element, "open", kTreeItemOpen);
    MTreeControlItem* candidate = nullptr;
    int32_t selected = 0;
    // A later match in the loop overwrites the candidate, so the last "selected" item in document
    // order wins.
    if (ReadIntAttribute(element, "selected", selected) && selected != 0)
        candidate = this;
    for (const MXMLItem* child : element.GetSubItems()) {
        if (!IsTreeItemElement(*child))
            continue;
        MTreeControlItem* item = new MTreeControlItem();
        AddChild(item);
        if (MTreeControlItem* found = item->LoadFromXml(*child))
            candidate = found;
    }
    return candidate;
}

template class MTreeControlT<MTreeControlItem>;

MTreeControl::MTreeControl(MControl* parent, const MString& id) : MTreeControlT<MTreeControlItem>(parent, id) {}

MTreeControlItem* MTreeControl::AddRootItem()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MTreeControlItem* root = new MTreeControlItem();
    SetRootItem(root);
    return root;
}

void MTreeControl::LoadFromXml(const MXMLItem& element)
{
    MTreeControlT<MTreeControlItem>::LoadFromXml(element);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetOwnsItems(true);
    MTreeControlItem* root = AddRootItem();
    const MXMLItem* top = element.FindFirstSubItem("item");
    MXMLItem empty;
    // Without an "item" element the root loads from an empty element and keeps its default content
    // and flags.
    MTreeControlItem* candidate = root->LoadFromXml(top ? *top : empty);
    Actualise();
    if (candidate)
        SetSelectedItem(candidate, false);
    int32_t value = 0;
    if (ReadIntAttribute(element, "checkboxes", value))
        SetItemChecks(value != 0);
    if (ReadIntAttribute(element, "showroot", value))
        SetShowRoot(value != 0);
    // Passing the root opens or closes every item below it, while the root keeps its own flag.
    if (ReadIntAttribute(element, "open", value))
        SetOpenRecursive(root, value != 0, true);
}
