/*
 * Builds the categorizer editors. The state editor lays out one column of switchable buttons per
 * category and tags each button with its category and value index, so a click can change one bit
 * of the caller's mask and Actualise can redraw every group. The item selector adds a list box
 * that Actualise rebuilds from the categorizer's filtered items, with fItemNames kept at the same
 * indices as the entries. The information editor shows one MCategoryItemInfo through a pointer to
 * either its own block or the caller's. The save dialog places both editors in a file dialog's
 * custom container.
 */
#include "gui/dialogs/MCategorizerEditors.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MPath.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStaticLink.h"
#include "io/MXMLItem.h"

namespace {

constexpr int32_t kCategorizerPanelType = 3;        // MControlType "panel"
constexpr int32_t kCategorizerNoBackgroundType = 1; // MControlType "nobackground"
constexpr int32_t kCategorizerGroupTag = 0;
constexpr int32_t kCategorizerCategoryTag = 1;
constexpr int32_t kCategorizerAuthorWidth = 150;
constexpr uint16_t kCategorizerSaveOptions = 118;

// Translated through the dictionary with an empty context.
MString CategorizerText(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

// A text with content borders 8 and 2.
MContent CategorizerBorderedText(const MString& text)
{
    MContent content(text);
    content.Edit().SetBorders({8, 2});
    return content;
}

} // namespace

// --- State editor ------------------------------------------------------------------------

MCategorizerStateEditor::MCategorizerStateEditor(MControl* parent, const MString& id, MCategorizer* categorizer,
                                                 MCategoryMasks* state)
    : MControl(parent, id), fCategorizer(categorizer), fState(state)
{
    SetControlType(kCategorizerPanelType);
    auto* columns = new MLayoutLeft(this);
    // Categories beyond kMaxCategories and values beyond kMaxCategoryValues get no button, because
    // fButtons is a fixed array of those sizes; slots that are never built stay null.
    const int32_t groups = std::min(categorizer->GetCategoryCount(), int32_t(MCategorizer::kMaxCategories));
    for (int32_t g = 0; g < groups; ++g) {
        const MCategorizer::Category& category = categorizer->GetCategory(g);
        auto* column = new MContainer(this, category.name);
        column->SetLayoutData(0);
        columns->AddControl(column);
        auto* stack = new MLayoutVertical(column);
        auto* label = new MLabel(column, "Label", CategorizerBorderedText(category.name));
        stack->AddControl(label);
        const int32_t values = std::min(category.values.GetCount(), int32_t(MCategorizer::kMaxCategoryValues));
        for (int32_t c = 0; c < values; ++c) {
            const MString& name = category.values[c];
            auto* button = new MButton(column, name, CategorizerBorderedText(name));
            button->SetLayoutRatio({button->GetLayoutRatio().x, 0});
            button->SetControlType(kCategorizerNoBackgroundType);
            button->SetMode(MButton::kSwitchable | MButton::kFaintBackground, true);
            // Slot 0 holds the category index and slot 1 the value index; OnButtonClick reads them
            // back with -1 as the default.
            button->SetAttachmentValue(kCategorizerGroupTag, g);
            button->SetAttachmentValue(kCategorizerCategoryTag, c);
            button->OnButtonClick.AddHandler(this, &MCategorizerStateEditor::OnButtonClick);
            stack->AddControl(button);
            fButtons[g][c] = button;
        }
        // The group's buttons show the initial state as soon as it is built, without the change
        // notification that Actualise would fire.
        UpdateGroup(g);
    }
}

void MCategorizerStateEditor::UpdateGroup(int32_t group)
{
    // Out-of-range groups are ignored, and null slots (unused values or categories past the
    // categorizer's count) are skipped.
    if (group < 0 || group >= MCategorizer::kMaxCategories)
        return;
    for (int32_t c = 0; c < MCategorizer::kMaxCategoryValues; ++c) {
        MButton* button = fButtons[group][c];
        if (!button)
            continue;
        // Without a state the buttons are only disabled. With a state, button c is pressed when
        // bit c of the group's mask is set; for example, mask 0b101 presses values 0 and 2.
        button->SetEnabled(fState != nullptr);
        if (fState)
            button->SetSwitched(((*fState)[size_t(group)] >> c) & 1);
    }
}

void MCategorizerStateEditor::Actualise()
{
    // Visits all kMaxCategories groups, including those without buttons, then fires OnChange at
    // once; the item selector's override rebuilds its list after this.
    for (int32_t g = 0; g < MCategorizer::kMaxCategories; ++g)
        UpdateGroup(g);
    ExecuteOnChange();
}

void MCategorizerStateEditor::OnButtonClick(MOnClickParams* params)
{
    MEntryPoint("MCategorizerStateEditor::OnButtonClick", [&] {
        if (!fState)
            return;
        auto* button = static_cast<MControl*>(params->sender);
        const int64_t g = button->GetAttachmentValue(kCategorizerGroupTag, -1);
        const int64_t c = button->GetAttachmentValue(kCategorizerCategoryTag, -1);
        // A button without attachments reads -1 and is rejected, as is a group past the
        // categorizer's current count.
        if (g < 0 || g >= fCategorizer->GetCategoryCount() || c < 0 || c >= MCategorizer::kMaxCategoryValues)
            return;
        uint64_t& mask = (*fState)[size_t(g)];
        const uint64_t bit = uint64_t(1) << c;
        // In a multiple-choice category the value's bit is toggled: mask 0b0110 with c = 1 becomes
        // 0b0100. In a single-choice category the mask becomes just that bit, so clicking a
        // pressed value leaves it pressed.
        mask = fCategorizer->GetCategory(int32_t(g)).multipleChoice ? mask ^ bit : bit;
        // Actualise is virtual, so in an item selector a click also refilters the list.
        Actualise();
    });
}

// --- Item selector -----------------------------------------------------------------------

MCategorizerItemSelector::MCategorizerItemSelector(MControl* parent, const MString& id, MCategorizer* categorizer,
                                                   MCategoryMasks* state)
    : MCategorizerStateEditor(parent, id, categorizer, state)
{
    fListBox = new MStringListBox(this, "ListBox");
    fListBox->SetControlType(kCategorizerNoBackgroundType);
    SetClientControl(fListBox);
    // Queued when the click was queued, at once when it was fired at once.
    fListBox->OnClick.AddHandler(&OnItemClick, &MOnClickEvent::Forward);
    // Double clicks reach the same OnItemClick event as single clicks.
    fListBox->OnDoubleClick.AddHandler(&OnItemClick, &MOnClickEvent::Forward);
}

void MCategorizerItemSelector::Actualise()
{
    // The base part runs first, so the buttons are updated and OnChange fires before the list is
    // rebuilt; without a state the list stays as it was.
    MCategorizerStateEditor::Actualise();
    if (!fState)
        return;
    MEntryPoint("MCategorizerItemSelector::Actualise", [&] {
        // A rebuild (each placement makes one) keeps the chosen item chosen.
        const MString selected = GetSelectedItemName();
        // FilterItems runs before each item's visible flag is read. Only visible items get an
        // entry, and fItemNames receives the full name at the same index, which
        // GetSelectedItemName relies on.
        fCategorizer->FilterItems(*fState);
        fListBox->ClearItems();
        fItemNames.Clear(false, false);
        for (int32_t i = 0; i < fCategorizer->GetItemCount(); ++i) {
            const MCategorizer::Item& item = fCategorizer->GetItem(i);
            if (!item.visible)
                continue;
            auto* entry = new MStringListBoxItem(MFile::GetFileNameWithoutExtension(MFile::GetFileName(item.name)));
            entry->flags = kListItemEnabled | kListItemHasCheckBox;
            fListBox->AddItem(entry);
            fItemNames.Add(item.name);
            // The earlier choice is matched case-insensitively on the full name and selected again
            // without notification.
            if (!selected.IsEmpty() && MString::CompareNoCase(item.name, selected) == 0)
                fListBox->SetSelected(fListBox->GetItemCount() - 1, false);
        }
        fListBox->Actualise();
    });
}

void MCategorizerItemSelector::UpdatePlacement()
{
    MControl::UpdatePlacement();
    // Every placement update rebuilds the list after the base placement.
    Actualise();
}

void MCategorizerItemSelector::SelectItem(const MString& path)
{
    // Looks the entry up by the same shortened name the entries are built with; when nothing
    // matches, the selection is unchanged.
    const int32_t index = fListBox->FindItemById(MFile::GetFileNameWithoutExtension(MFile::GetFileName(path)));
    if (index >= 0)
        fListBox->SetSelected(index, true);
}

MString MCategorizerItemSelector::GetSelectedItemName()
{
    const int32_t index = fListBox->GetCurrentIndex();
    // Relies on fItemNames matching the entries index for index; any other index yields an empty
    // name.
    return index >= 0 && index < fItemNames.GetCount() ? fItemNames[index] : MString();
}

// --- Information editor ------------------------------------------------------------------

MCategorizerItemInfoEditor::MCategorizerItemInfoEditor(MControl* parent, const MString& id, bool editable)
    : MContainer(parent, id)
{
    // The author edit exists in both modes, is read-only when not editable, and is at least
    // kCategorizerAuthorWidth wide.
    fAuthor = new MEdit(this, "Author", MString(), false);
    fAuthor->SetReadOnly(!editable);
    fAuthor->SetMinimalClientSize({kCategorizerAuthorWidth, fAuthor->GetMinimalClientSize().y});
    CreateLabeledControl(this, CategorizerText("Author"), fAuthor);
    // Editable mode uses edits for WWW and e-mail and wires all four edits to OnEditChange.
    // Read-only mode shows links instead, so fWeb and fEmail stay null there, and fWebLink and
    // fEmailLink stay null in editable mode.
    if (editable) {
        fWeb = new MEdit(this, "WWW", MString(), false);
        CreateLabeledControl(this, CategorizerText("WWW"), fWeb);
        fEmail = new MEdit(this, "EMail", MString(), false);
        CreateLabeledControl(this, CategorizerText("E-mail"), fEmail);
        fInfo = new MMultiLineEdit(this, "Info");
        for (MEdit* edit : {fAuthor, fWeb, fEmail, fInfo})
            edit->OnChange.AddHandler(this, &MCategorizerItemInfoEditor::OnEditChange);
    } else {
        fWebLink = new MStaticLink(this, "WWW", MString());
        CreateLabeledControl(this, CategorizerText("WWW"), fWebLink);
        fEmailLink = new MStaticLink(this, "EMail", MString());
        CreateLabeledControl(this, CategorizerText("E-mail"), fEmailLink);
        fInfo = new MMultiLineEdit(this, "Info", MString(), false);
        fInfo->SetReadOnly(true);
    }
    CreateLabeledControl(this, CategorizerText("Info"), fInfo);
    SetClientControl(fInfo);
}

void MCategorizerItemInfoEditor::OnEditChange(MOnNotifyParams*)
{
    // Writes into whichever block fEdited points at, which may be the caller's; a null web or
    // e-mail edit keeps the stored value.
    fEdited->author = fAuthor->GetText();
    fEdited->www = fWeb ? fWeb->GetText() : fEdited->www;
    fEdited->email = fEmail ? fEmail->GetText() : fEdited->email;
    fEdited->info = fInfo->GetText();
}

void MCategorizerItemInfoEditor::SetInfo(const MCategoryItemInfoBinding& binding)
{
    // An external binding points the editor at the caller's block. A set binding copies its value
    // into the current block only when one of the four texts differs. An empty binding returns to
    // the editor's own block.
    if (binding.state) {
        fEdited = binding.state;
    } else if (binding.set) {
        const MCategoryItemInfo& given = binding.value;
        if (given.author != fEdited->author || given.www != fEdited->www || given.email != fEdited->email ||
            given.info != fEdited->info)
            *fEdited = given;
    } else {
        fEdited = &fOwn;
    }
    // A copy is shown because, should SetText fire OnChange, OnEditChange would rewrite *fEdited
    // from edits that do not yet all hold the new texts.
    const MCategoryItemInfo shown = *fEdited;
    fAuthor->SetText(shown.author);
    if (fWeb) {
        fWeb->SetText(shown.www);
        fEmail->SetText(shown.email);
    } else {
        fWebLink->SetLink(shown.www);
        // A link with an empty target is hidden.
        fWebLink->SetVisible(!shown.www.IsEmpty());
        fEmailLink->SetLink(shown.email);
        fEmailLink->SetVisible(!shown.email.IsEmpty());
    }
    fInfo->SetText(shown.info);
}

// --- Save dialog -------------------------------------------------------------------------

MCategorizerSaveDialog::MCategorizerSaveDialog(const MString& caption, MControl* parent, MCategorizer* categorizer,
                                               MCategoryMasks* state, MCategoryItemInfo* info,
                                               MFileTypeList* fileTypes, const MString& name)
    : MFileDialog(name, true, caption, fileTypes, categorizer->GetFolder(), kCategorizerSaveOptions),
      fCategorizer(categorizer),
      fState(state),
      fInfo(info)
{
    SetOwnerWindow(parent);
    MContainer* custom = GetCustomContainer();
    fStateEditor = new MCategorizerStateEditor(custom, "State", categorizer, state);
    fInfoEditor = new MCategorizerItemInfoEditor(custom, "Info", true);
    // With the caller's info, the edits write straight into it; otherwise the editor starts from
    // an empty block in its own storage.
    if (info)
        fInfoEditor->SetInfo(MCategoryItemInfoBinding::External(info));
    else
        fInfoEditor->SetInfo(MCategoryItemInfoBinding::Set(MCategoryItemInfo()));
    auto* top = new MLayoutTop(custom);
    fStateEditor->SetLayoutData(0);
    top->AddControl(fStateEditor);
    top->AddControl(fInfoEditor);
}

void MCategorizerSaveDialog::Save(MXMLItem& data)
{
    const MString full = GetFullPath();
    const MString name = MFile::MakeRelativePath(full, fCategorizer->GetFolder());
    // The item name is the path relative to the categorizer's folder. An empty result, or the full
    // path returned unchanged, is treated as outside the folder and throws.
    if (name.IsEmpty() || name == full)
        MThrow(MStringFormatter::Format(MTranslateMessage("\"{0}\" is not inside the folder \"{1}\"."), full,
                                        fCategorizer->GetFolder()));
    MCategoryValues values;
    // Without a state, the item is saved with default masks.
    if (fState)
        values.masks = *fState;
    // Without the caller's info, the editor's own block supplies the information.
    fCategorizer->SaveItem(name, values, fInfo ? *fInfo : fInfoEditor->GetInfo(), data);
}
