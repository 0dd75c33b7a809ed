#pragma once
// The items of list boxes: the flags byte every list, tree and menu item
// begins with, and the two item classes of plain lists. A list box reads
// four things of an item: its flags, its content (what is drawn), its id
// (what the saved state records) and the data object it may own.

#include <cstdint>

#include "core/MObject.h"
#include "core/MString.h"
#include "values/MContent.h"

class MXMLItem;

// The flags byte of list and tree items.
enum : uint8_t {
    kListItemCheckMask = 3, // the check state: 0 off, 1 on, 2 third state (3 kept as stored)
    kListItemEnabled = 4,
    kListItemSelected = 8, // the selection mark of multiple selection
    kTreeItemOpen = 16,
    kListItemHasCheckBox = 32,
};

// What an item may carry for its owner: none, or an object it deletes.
enum MListItemDataKind : int32_t {
    kListItemNoData = 0,
    kListItemOwnsData = 2,
};

// Reads "check", "hascheckbox" and "enabled" of an item element, each only
// when present.
void LoadListItemFlags(uint8_t& flags, const MXMLItem& element);
// Sets or clears one flag bit from an integer attribute, when present.
void LoadListItemFlagBit(uint8_t& flags, const MXMLItem& element, const char* name, uint8_t bit);

// The fields both plain item classes share after their flags: an object of
// the list's owner, deleted with the item when owned.
class MListItemData : public MObject {
public:
    MListItemData() = default;
    ~MListItemData() override { ReleaseData(); }
    MListItemData(const MListItemData&) = delete;
    MListItemData& operator=(const MListItemData&) = delete;

    // Attaches an object; the previous owned one is deleted.
    void SetData(MObject* object, bool owned);
    MObject* GetData() const { return data; }
    // Deletes an owned object; the kind becomes 0 even when there was none.
    void ReleaseData() noexcept;

    uint8_t flags = kListItemEnabled;
    int32_t dataKind = kListItemNoData;
    MObject* data = nullptr;

    int32_t GetCheckState() const { return flags & kListItemCheckMask; }
    bool IsEnabled() const { return (flags & kListItemEnabled) != 0; }
    bool IsSelected() const { return (flags & kListItemSelected) != 0; }
    bool HasCheckBox() const { return (flags & kListItemHasCheckBox) != 0; }
    uint8_t& ItemFlags() { return flags; }
};

// The item of MListBox, of the preset lists and of the reference list box:
// a content whose text is also its id.
class MListBoxItem : public MListItemData {
public:
    MListBoxItem();
    explicit MListBoxItem(const MContent& itemContent);
    // The content from the element, then "check", "hascheckbox", "enabled"
    // and "selected", each only when present; an item of a definition starts
    // enabled and with a check box.
    void LoadFromXml(const MXMLItem& element);

    const MContent& GetItemContent() const { return content; }
    // The content's text (through its text callback when it has one).
    MString GetItemId() const { return content.GetText(); }

    MContent content;
};

// An item of a list of plain strings: drawn as the text on one line,
// vertically centred; the text is its id.
class MStringListBoxItem : public MListItemData {
public:
    MStringListBoxItem() = default;
    explicit MStringListBoxItem(const MString& itemText) : text(itemText) {}

    // A content made for the call: the text, one line, vertically centred.
    MContent GetItemContent() const;
    MString GetItemId() const { return text; }

    MString text;
};
