/*
 * Makes an edit with a "Menu" button laid out at its right that opens a non-blocking pop-up menu
 * of predefined texts. The menu's close event reaches OnItemChosen, which copies the chosen
 * entry's text into the edit, and the up and down keys open the same menu. The texts come from
 * SetItems or from an "items" child of the XML description, and each call rebuilds the whole menu.
 */
#include "gui/controls/MComboEdit.h"

#include <memory>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MDocumentation.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

MComboEdit::MenuItem::MenuItem(const MString& text) : fText(text)
{
    // The entry shows its text as plain content, and every entry shares id 0, so OnItemChosen
    // finds the chosen text through the item rather than the id.
    content = MContent::FromText(text);
    id = 0;
}

MComboEdit::MComboEdit(MControl* parent, const MString& id, const MString& text) : MEdit(parent, id, text, true)
{
    MContent arrow;
    arrow.Edit().SetIcon(MStdIcon::EnumFromName("downtriangle"));
    MLayout* layout = new MLayoutRight(this);
    fMenuButton = new MButton(this, "Menu", arrow);
    fMenuButton->OnButtonClick.AddHandler(this, &MComboEdit::OnMenuButtonClick);
    fMenuButton->SetFlag(MControlFlag::UseParentHelp);
    fDropDown.OnClose.AddHandler(this, &MComboEdit::OnItemChosen);
    layout->AddControl(fMenuButton);
}

void MComboEdit::DropDown::SetTexts(const MStringList& texts)
{
    // The write lock covers clearing, refilling and actualising, so the menu is never seen half
    // rebuilt; the list is made on first use when absent.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    ClearItems();
    if (!fItems)
        fItems = new MList<MenuItem, MItemType::Owned>();
    for (const MString& text : texts)
        fItems->Add(std::make_unique<MenuItem>(text));
    Actualise();
}

void MComboEdit::SetItems(const MStringList& texts) { fDropDown.SetTexts(texts); }

void MComboEdit::OpenDropDown() { fDropDown.ShowModalNonBlocking(this); }

void MComboEdit::OnMenuButtonClick(MOnClickParams*) { OpenDropDown(); }

void MComboEdit::OnItemChosen(MOnNotifyParams*)
{
    // The combo's items all have id 0: a negative id means nothing was chosen.
    if (static_cast<int32_t>(fDropDown.GetChosenId()) < 0)
        return;
    if (const MenuItem* item = fDropDown.GetChosenMenuItem())
        SetText(item->GetText());
}

void MComboEdit::LoadFromXml(const MXMLItem& element)
{
    MEdit::LoadFromXml(element);
    // Only read: the description the edit was loaded from stays unchanged.
    const MXMLItem* items = element.FindFirstSubItem("items");
    if (!items)
        return;
    MStringList texts;
    for (const MXMLItem* item : items->GetSubItems())
        if (MString::CompareNoCase(item->name, "item") == 0)
            texts.Add(item->GetRequiredAttribute("text"));
    SetItems(texts);
}

void MComboEdit::GenerateDoc(MXMLItem* item)
{
    MEdit::GenerateDoc(item);
    item->SetAttribute(MDocumentationNames::kControlName, MTranslateMessage("Combo-edit"));
    item->SetAttribute(MDocumentationNames::kControl,
                       MTranslateMessage("Combo-edit control is editable like normal editor, however you can use "
                                         "button located on the right side to show a menu containing predefined "
                                         "values "));
    // The space key types a blank: only the arrows and the button open the menu.
    AddDocumentationItem(item, "<control>Up or Down key</control> or a click on the button shows the menu.");
}

int32_t MComboEdit::OnMessage(MGUIMessage& message)
{
    const bool arrow = message.key == kKeyUp || message.key == kKeyDown;
    // Up or Down is consumed on press to open the menu and consumed again on release, so the edit
    // base sees neither half of the key.
    if (message.kind == kMsgKeyDown && arrow) {
        OpenDropDown();
        return 1;
    }
    if (message.kind == kMsgKeyUp && arrow)
        return 1;
    return MEdit::OnMessage(message);
}
