#pragma once
// The editors of a categorizer's items: a column of switchable buttons per
// category (the pressed ones form a category state), the same with the list
// of items that match the state, the four information texts of an item, and
// the file dialog that saves an item with its categories and information.
// The state and the information belong to the caller and are changed in
// place.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MStringList.h"
#include "gui/controls/MStateBinding.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MFileDialog.h"
#include "gui/lists/MListBox.h"
#include "io/MCategorizer.h"

class MButton;
class MEdit;
class MStaticLink;

class MCategorizerStateEditor : public MControl {
public:
    // state may be null: the buttons are then disabled.
    MCategorizerStateEditor(MControl* parent, const MString& id, MCategorizer* categorizer, MCategoryMasks* state);

    // Shows the group's part of the state on its buttons.
    void UpdateGroup(int32_t group);
    // Every group, then the change notification at once.
    void Actualise() override;
    MButton* GetButton(int32_t group, int32_t category) const { return fButtons[group][category]; }

    void OnButtonClick(MOnClickParams* params);

protected:
    MCategorizer* fCategorizer;
    MCategoryMasks* fState;

private:
    MButton* fButtons[MCategorizer::kMaxCategories][MCategorizer::kMaxCategoryValues] = {};
};

class MCategorizerItemSelector : public MCategorizerStateEditor {
public:
    MCategorizerItemSelector(MControl* parent, const MString& id, MCategorizer* categorizer, MCategoryMasks* state);

    // The state editor's part, then the list of the items the state matches.
    void Actualise() override;
    void UpdatePlacement() override;
    // Selects, with notification, the entry of the path's file name without
    // its extension.
    void SelectItem(const MString& path);
    // The item of the current entry, or empty.
    MString GetSelectedItemName();
    MStringListBox* GetListBox() const { return fListBox; }

    MOnClickEvent OnItemClick;

private:
    MStringListBox* fListBox = nullptr;
    MStringList fItemNames; // the categorizer's item of each entry
};

// A value reference to an information block: one held in it, the caller's
// block, or nothing (back to the editor's own).
using MCategoryItemInfoBinding = MStateBindingT<MCategoryItemInfo, MCategoryItemInfo>;

class MCategorizerItemInfoEditor : public MContainer {
public:
    MCategorizerItemInfoEditor(MControl* parent, const MString& id, bool editable);

    void SetInfo(const MCategoryItemInfoBinding& binding);
    const MCategoryItemInfo& GetInfo() const { return *fEdited; }
    MEdit* GetAuthorEdit() const { return fAuthor; }
    MEdit* GetWebEdit() const { return fWeb; }
    MEdit* GetEmailEdit() const { return fEmail; }
    MEdit* GetInfoEdit() const { return fInfo; }
    MStaticLink* GetWebLink() const { return fWebLink; }
    MStaticLink* GetEmailLink() const { return fEmailLink; }

    void OnEditChange(MOnNotifyParams* params);

private:
    MCategoryItemInfo fOwn;
    MCategoryItemInfo* fEdited = &fOwn;
    MEdit* fAuthor = nullptr;
    MEdit* fWeb = nullptr;
    MEdit* fEmail = nullptr;
    MEdit* fInfo = nullptr;
    MStaticLink* fWebLink = nullptr;
    MStaticLink* fEmailLink = nullptr;
};

class MCategorizerSaveDialog : public MFileDialog {
public:
    // state and info may be null; the file types stay the caller's. The
    // name keeps the dialog's window state apart from other dialogs'.
    MCategorizerSaveDialog(const MString& caption, MControl* parent, MCategorizer* categorizer, MCategoryMasks* state,
                           MCategoryItemInfo* info, MFileTypeList* fileTypes = nullptr,
                           const MString& name = MString("Categorizer"));

    // Writes the chosen file as the categorizer's item, with the state and
    // the information; a name outside the categorizer's folder throws.
    void Save(MXMLItem& data);
    MCategorizerStateEditor* GetStateEditor() const { return fStateEditor; }
    MCategorizerItemInfoEditor* GetInfoEditor() const { return fInfoEditor; }

private:
    MCategorizer* fCategorizer;
    MCategoryMasks* fState;
    MCategoryItemInfo* fInfo;
    MCategorizerStateEditor* fStateEditor = nullptr;
    MCategorizerItemInfoEditor* fInfoEditor = nullptr;
};
