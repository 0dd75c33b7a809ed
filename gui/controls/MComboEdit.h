#pragma once
// A single-line edit with a drop-down of predefined texts: the "Menu"
// button or the up and down keys open it, and choosing an entry puts its
// text into the edit; any other text may still be typed.

#include "core/MList.h"
#include "core/MStringList.h"
#include "gui/lists/MMenu.h"
#include "gui/controls/MEdit.h"

class MComboEdit : public MEdit {
public:
    // One predefined text, shown as plain text; the entry keeps its own
    // copy of it. Id 0, enabled and checkable, no sub-menu.
    class MenuItem : public MMenuItem {
    public:
        explicit MenuItem(const MString& text);
        const MString& GetText() const { return fText; }

    private:
        MString fText;
    };
    // The drop-down: the pop-up menu over the predefined texts.
    class DropDown : public MMenuT<MList<MenuItem, MItemType::Owned>> {
    public:
        using MMenuT::MMenuT;
        // The entries are replaced by one per text, in order, and the list
        // is actualised once.
        void SetTexts(const MStringList& texts);
    };

    MComboEdit(MControl* parent, const MString& id, const MString& text = MString());

    // The drop-down's entries are replaced by one per text, in order.
    void SetItems(const MStringList& texts);
    // The drop-down's OnClose: a chosen entry's text goes into the edit.
    void OnItemChosen(MOnNotifyParams* params);
    void OpenDropDown();
    DropDown& GetDropDown() { return fDropDown; }
    MButton* GetMenuButton() const { return fMenuButton; }

    // The edit's attributes, then the texts of the "item" elements of the
    // "items" child; a description without "items" is left as it is.
    void LoadFromXml(const MXMLItem& element) override;
    void GenerateDoc(MXMLItem* item) override;
    bool HasOwnHelp() override { return true; }
    int32_t OnMessage(MGUIMessage& message) override;

private:
    void OnMenuButtonClick(MOnClickParams* params);

    DropDown fDropDown{nullptr, MString()};
    MButton* fMenuButton = nullptr;
};
