#pragma once
// One entry of a pop-up menu: a row of an icon cell and a caption (in bold
// over a description in the two-line form), the id the menu reports when the
// entry is chosen, the event posted then, and an optional sub-menu that
// opens beside it. The menu's item list owns its entries; an entry owns its
// sub-menu when told so.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MString.h"
#include "gui/lists/MListItems.h"
#include "values/MContent.h"

class MBitmap;
class MMenu;

class MMenuItem : public MListItemData {
public:
    enum : uint8_t {
        kCheckMask = 3,
        kEnabledFlag = 4,
        kSelectedFlag = 8,
        kCheckableFlag = 32,
        // Enabled and checkable, check state 0.
        kDefaultFlags = kEnabledFlag | kCheckableFlag,
    };
    // An entry with an empty content (its owner fills it in).
    MMenuItem() { flags = kDefaultFlags; }
    // One line: the icon cell, then the caption shown literally. icon is an
    // MStdIcon index or -1; an index outside the style's table shows none.
    MMenuItem(const MString& caption, int32_t icon, int64_t id);
    // Two lines: the icon cell, then the caption in bold over the
    // description. Both are markup, so a description may hold "<p>".
    MMenuItem(const MString& caption, const MString& description, int32_t icon, int64_t id);
    // One line with a bitmap in the icon cell (not owned: it must outlive
    // the entry); the caption is markup.
    MMenuItem(const MString& caption, MBitmap* bitmap, int64_t id);
    ~MMenuItem() override;
    MMenuItem(const MMenuItem&) = delete;
    MMenuItem& operator=(const MMenuItem&) = delete;

    void SetEnabled(bool on)
    {
        flags = static_cast<uint8_t>(on ? flags | kEnabledFlag : flags & ~kEnabledFlag);
    }
    const MContent& GetContent() const { return content; }
    // What the list box reads of an item.
    const MContent& GetItemContent() const { return content; }
    MString GetItemId() const { return MString::FromInteger(id); }

    // A sub-menu (null for none); an owned one is deleted with the entry. A
    // different owned sub-menu held before is deleted.
    void SetSubMenu(MMenu* menu, bool owned);
    MMenu* GetSubMenu() const { return fSubMenu; }
    bool OwnsSubMenu() const { return fOwnsSubMenu; }
    int64_t id = 0;
    MContent content;
    // Posted to the deferred queue with sender = this entry when it is chosen.
    MOnNotifyEvent OnChosen;

private:
    MMenu* fSubMenu = nullptr;
    bool fOwnsSubMenu = false;
};

// The markup of a standard icon's cell; empty for -1 and for an index
// outside the icon table.
MString MMenuItemIconMarkup(int32_t icon);
