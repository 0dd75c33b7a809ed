// The presets button's menu and the members behind its entries.

#include "presets/MPresetCaptionMenu.h"

#include "core/MException.h"
#include "core/MTranslate.h"
#include "graphics/MBitmap.h"
#include "gui/lists/MMenu.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerBase.h"
#include "values/MGUIEnumerations.h"

#include <vector>

namespace {

MString CaptionMenuText(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), text, MString());
}

// What identifies a listed preset when the choice comes back: its name,
// or that it had none.
struct CaptionMenuShown {
    bool named = false;
    MString name;
};

CaptionMenuShown CaptionMenuShownOf(const MXMLItem& preset)
{
    CaptionMenuShown shown;
    if (const MAttribute* name = preset.FindAttribute("name")) {
        shown.named = true;
        shown.name = name->value;
    }
    return shown;
}

}  // namespace

int64_t ChoosePresetCaptionMenuItem(MControl* button, MMenu& menu)
{
    menu.ShowModal(button);
    MMenuItem* chosen = menu.GetChosenMenuItem();
    return chosen ? chosen->id : -1;
}

void SetPresetPreviewBitmap(MContent& content, MBitmap* bitmap)
{
    MContentData& data = content.Edit();
    data.SetHeldObject(bitmap, true);
    data.SetBitmap(bitmap);
}

bool MPresetOwnerPort::GetPresetMenuContent(const MXMLItem& preset, MContent& content, MControl*)
{
    MString text;
    if (!MPresetManagerBase::GetPresetNameContent(preset, text))
        return false;
    content = MContent(text, MStdIcon::EnumFromName("list"));
    return true;
}

bool MPresetOwnerPort::AddPresetFromMenu(MXMLItem& preset)
{
    return SavePreset(preset, 0, nullptr, false);
}

void MPresetManagerBase::CollectCaptionMenuContents(MControl* button, MArray<MContent>& contents, int32_t maximum)
{
    for (MXMLItem* item : fPresets->GetSubItems()) {
        if (contents.GetCount() >= maximum)
            return;
        if (!IsPresetElement(*item))
            continue;
        MContent content;
        // A preset that cannot be shown still takes its row, so that the
        // rows keep their positions.
        try {
            Owner().GetPresetMenuContent(*item, content, button);
        } catch (const MException&) {
            content = MContent();
        }
        contents.Add(content);
    }
}

MXMLItem& MPresetManagerBase::GetCaptionMenuPreset(int32_t index)
{
    int32_t seen = 0;
    if (index >= 0)
        for (MXMLItem* item : fPresets->GetSubItems())
            if (IsPresetElement(*item) && seen++ == index)
                return *item;
    MThrow("Preset hasn't been found.");
}

bool MPresetManagerBase::AddPresetFromMenu()
{
    LoadPresets(false, nullptr);
    // Filled before the file is locked: the owner may ask for a name for as
    // long as the user likes.
    MXMLItem stored;
    stored.name = "preset";
    if (!Owner().AddPresetFromMenu(stored))
        return false;
    return ChangePresets([&] {
        MXMLItem* preset = fPresets->AddSubItem("preset");
        XMLNodeCopy(*preset, stored);
        return true;
    });
}

int32_t MPresetManagerBase::ShowCaptionMenu(MControl* button, bool showEdit)
{
    return ShowCaptionMenu(button, showEdit, [button](MMenu& menu) { return ChoosePresetCaptionMenuItem(button, menu); });
}

int32_t MPresetManagerBase::ShowCaptionMenu(MControl* button, bool showEdit, const MPresetMenuChooser& choose)
{
    LoadPresets(false, nullptr);
    int64_t chosen = -1;
    std::vector<CaptionMenuShown> shown;
    {
        MArray<MContent> contents;
        CollectCaptionMenuContents(button, contents, kPresetCaptionMenuLimit);
        MMenu menu(nullptr, MString());
        // Rows as tall as their pictures: a curve is 48 high, the fixed
        // entries have two lines.
        menu.SetVariableItemHeights(true);
        for (int32_t k = 0; k < contents.GetCount(); ++k) {
            auto* item = new MMenuItem();
            item->content = contents[k];
            item->id = k;
            menu.AddItem(item);
            shown.push_back(CaptionMenuShownOf(GetCaptionMenuPreset(k)));
        }
        menu.AddItem(new MMenuItem("Add", "Creates a new preset using current settings.", MStdIcon::EnumFromName("add"),
                                   kPresetCaptionMenuAdd));
        menu.AddItem(new MMenuItem("Presets", CaptionMenuText("Displays a full presets window."),
                                   MStdIcon::EnumFromName("presets"), kPresetCaptionMenuPresets));
        if (showEdit)
            menu.AddItem(new MMenuItem("Edit", CaptionMenuText("Displays an editor for current settings."),
                                       MStdIcon::EnumFromName("pencil"), kPresetCaptionMenuEdit));
        menu.AddItem(new MMenuItem("Close", CaptionMenuText("Closes this menu."), MStdIcon::EnumFromName("close"), -1));
        chosen = choose(menu);
    }
    if (chosen < 0)
        return 0;
    if (chosen < kPresetCaptionMenuAdd) {
        // The file may have changed while the menu was up: the preset at the
        // row is applied only while it is still the one the row showed.
        LoadPresets(false, nullptr);
        MXMLItem& preset = GetCaptionMenuPreset(int32_t(chosen));
        if (chosen < int64_t(shown.size())) {
            const CaptionMenuShown now = CaptionMenuShownOf(preset);
            const CaptionMenuShown& then = shown[size_t(chosen)];
            if (now.named != then.named || now.name != then.name)
                MThrow("Preset hasn't been found.");
        }
        ApplyPreset(preset, button);
        return 0;
    }
    if (chosen == kPresetCaptionMenuAdd) {
        AddPresetFromMenu();
        return 0;
    }
    if (chosen == kPresetCaptionMenuPresets)
        return 1;
    // Only an entry the menu held counts.
    return chosen == kPresetCaptionMenuEdit && showEdit ? -1 : 0;
}
