// The plain list items and their reading from item elements.

#include "gui/lists/MListItems.h"

#include "gui/MContentDrawing.h"
#include "gui/MXmlAttributes.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

// Any nonzero value sets the bit and zero clears it, so "enabled"=5 sets bit 4; an absent
// attribute leaves flags unchanged.
void LoadListItemFlagBit(uint8_t& flags, const MXMLItem& element, const char* name, uint8_t bit)
{
    int32_t value = 0;
    if (ReadIntAttribute(element, name, value))
        flags = static_cast<uint8_t>(value != 0 ? flags | bit : flags & ~bit);
}

void LoadListItemFlags(uint8_t& flags, const MXMLItem& element)
{
    int32_t check = 0;
    // Only the two low bits of "check" are kept and the other flags survive: check=6 stores state
    // 2 (6 & 3).
    if (ReadIntAttribute(element, "check", check))
        flags = static_cast<uint8_t>((flags & ~kListItemCheckMask) | (check & kListItemCheckMask));
    LoadListItemFlagBit(flags, element, "hascheckbox", kListItemHasCheckBox);
    LoadListItemFlagBit(flags, element, "enabled", kListItemEnabled);
}

void MListItemData::SetData(MObject* object, bool owned)
{
    // Re-attaching the current object only updates its kind, so it is never deleted here.
    if (object == data) {
        dataKind = owned ? kListItemOwnsData : kListItemNoData;
        return;
    }
    ReleaseData();
    data = object;
    dataKind = owned ? kListItemOwnsData : kListItemNoData;
}

void MListItemData::ReleaseData() noexcept
{
    if (dataKind == kListItemOwnsData)
        delete data;
    // An unowned pointer stays in data; only its kind is reset.
    if (dataKind == kListItemOwnsData || !data)
        data = nullptr;
    dataKind = kListItemNoData;
}

MListBoxItem::MListBoxItem()
{
    // Adds a check box to the enabled default of the flags field.
    flags |= kListItemHasCheckBox;
    content.Edit().alignment = static_cast<uint8_t>(MAlignment::Left);
    content.SetTextLayoutFlags(static_cast<uint8_t>(content.GetTextLayoutFlags() | MContentData::LayoutSingleLine));
}

MListBoxItem::MListBoxItem(const MContent& itemContent) : content(itemContent) {}

void MListBoxItem::LoadFromXml(const MXMLItem& element)
{
    // Flags are reset first, so reloading drops earlier check and selection states.
    flags = kListItemEnabled | kListItemHasCheckBox;
    LoadContentFromXml(content, element);
    LoadListItemFlags(flags, element);
    LoadListItemFlagBit(flags, element, "selected", kListItemSelected);
}

MContent MStringListBoxItem::GetItemContent() const
{
    MContent content(text);
    // The layout flags are set outright on a fresh content at each call.
    content.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred | MContentData::LayoutSingleLine);
    return content;
}
