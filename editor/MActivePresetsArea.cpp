/*
 * Builds the active-preset controls and keeps them in step with the plug-in. Create returns null
 * unless the plug-in is in easy mode. The constructor adds the caption buttons, and, in the simple
 * easy view, a switch and a selector. Each handler runs its work inside MEntryPoint; the work
 * changes the plug-in and then calls Actualise. Actualise copies the plug-in's edit mode and
 * current index back into fEditState and fSelection, and the controls are bound to those two
 * fields. The folder selector view and the simple view exclude each other.
 */
#include "editor/MActivePresetsArea.h"

#include "core/MException.h"
#include "core/MTranslate.h"
#include "editor/MUserControls.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MSelector.h"
#include "gui/dialogs/MCategorizerEditors.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "values/MGUIEnumerations.h"

namespace {

// The selector's minimal client width. Its horizontal layout ratio is set to 0, so it keeps this
// width while the edit switch keeps its own ratio.
constexpr int32_t kActivePresetsSelectorWidth = 100;

const char* const kActivePresetsSelectorHelp =
    "<name>Active preset selector</name> lets you choose from the few predefined active presets. These are "
    "different from normal presets as they can actually have a few controls available via bit knobs or buttons. "
    "Click on an preset to load it. Check our video tutorials for information about creating your own active "
    "presets. Despite you cannot put your own active presets into this selector, you can still save them as "
    "normal presets while these will work the exactly same way.";

}  // namespace

std::unique_ptr<MActivePresetsArea> MActivePresetsArea::Create(MAudioEffectPluginToAudioPluginAdapter& plugin,
                                                               MControl& window, MUserControls* userControls)
{
    // A null result means the caller builds no active-preset controls at all.
    if (!plugin.GetActivePresets().easyMode)
        return nullptr;
    return std::make_unique<MActivePresetsArea>(plugin, window, userControls);
}

MActivePresetsArea::MActivePresetsArea(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl& window,
                                       MUserControls* userControls)
    : fPlugin(plugin), fWindow(window), fUserControls(userControls)
{
    const MActivePresets& active = plugin.GetActivePresets();
    // The "EditButton" refers to fEditState through MBoundBool::Referring, so the field must hold
    // the plug-in's mode before the button exists.
    fEditState = active.editMode;
    const int32_t pencil = MStdIcon::EnumFromName("pencil");
    MCategorizerItemSelector* fileSelector = userControls ? userControls->GetPresetSelector() : nullptr;
    // The easy panel is only looked up when there is no folder selector. The save button and the
    // simple switch and selector therefore never exist together.
    MControl* easyPanel = userControls && !fileSelector ? userControls->GetEasyPanel() : nullptr;
    if (fileSelector) {
        auto* save = new MCaptionButton("SaveActivePreset",
                                        MContent(MTranslateMessage(MString("Save active preset")),
                                                 MStdIcon::EnumFromName("save")),
                                        false, MBoundBool());
        save->AddClickHandler(this, &MActivePresetsArea::OnSaveClicked);
        window.AddCaptionButton(save);
        fSaveButton = save;
        userControls->SetSaveButton(save);
        fileSelector->OnItemClick.AddHandler(this, &MActivePresetsArea::OnPresetFileClicked);
    }
    // Built in both views. OnEditButtonClicked passes fEditState on as the wanted mode, so it
    // relies on this binding holding the button's new state.
    auto* editButton = new MCaptionButton("EditButton", MContent(MTranslateMessage(MString("Edit")), pencil), true,
                                          MBoundBool::Referring(&fEditState));
    editButton->SetHelp(MModule::LoadDocumentation(MGetModule(), MString("F_ActivePresets")));
    editButton->AddClickHandler(this, &MActivePresetsArea::OnEditButtonClicked);
    window.AddCaptionButton(editButton);
    fEditButton = editButton;

    if (easyPanel) {
        auto* left = new MLayoutSide(easyPanel, MLayoutSide::Left);
        easyPanel->MoveLayoutToFront(left);
        auto* edit = new MButton(easyPanel, "Edit", MContent(MTranslateMessage(MString("Edit")), pencil));
        edit->SetMode(MButton::kSwitchable, true);
        edit->SetLayoutRatio({edit->GetLayoutRatio().x, 0});
        edit->OnButtonClick.AddHandler(this, &MActivePresetsArea::OnEditClicked);
        left->AddControl(edit);
        fEdit = edit;

        auto* selector = new MSelector(easyPanel, "Selector");
        for (const MActivePresetEntry& entry : active.entries) {
            MContent content;
            // Entries are added in list order, so a selector index is also the entry index that
            // Select hands to SelectActivePreset.
            SetContentSTML(content, MString("<center>") + entry.name);
            selector->AddItem(content);
        }
        // The external binding reads fSelection, so it is set to the plug-in's index before the
        // binding is made.
        fSelection = active.currentIndex;
        selector->SetSelectionRef(MSelectionBinding::External(&fSelection), false);
        selector->SetLayoutRatio({0, selector->GetLayoutRatio().y});
        selector->SetMinimalClientSize({kActivePresetsSelectorWidth, selector->GetMinimalClientSize().y});
        selector->SetHelp(MTranslateMessage(MString(kActivePresetsSelectorHelp)));
        selector->OnChange.AddHandler(this, &MActivePresetsArea::OnSelected);
        left->AddControl(selector);
        fSelector = selector;
    }
    // Brings both switches and the selector to the plug-in's current state once every control
    // exists.
    Actualise();
}

MActivePresetsArea::~MActivePresetsArea() = default;

void MActivePresetsArea::SwitchEditMode(bool on)
{
    fPlugin.SetEditMode(on);
    Actualise();
}

void MActivePresetsArea::Select(int32_t index)
{
    fPlugin.SelectActivePreset(index);
    Actualise();
}

void MActivePresetsArea::OnActivePresetSelected()
{
    // The folder selector's file name wins when that view exists. Otherwise the simple selector's
    // index is used, or -1 when there is no selector.
    MCategorizerItemSelector* fileSelector = fUserControls ? fUserControls->GetPresetSelector() : nullptr;
    if (!fileSelector) {
        Select(fSelector ? fSelector->GetSelection() : -1);
        return;
    }
    const MString name = fileSelector->GetSelectedItemName();
    // With no file selected nothing loads, but the controls are still refreshed.
    if (!name.IsEmpty())
        fPlugin.LoadActivePresetFile(name);
    Actualise();
}

void MActivePresetsArea::SaveActivePresetDialog()
{
    MCategorizer* categorizer = fUserControls ? fUserControls->GetCategorizer() : nullptr;
    if (!categorizer)
        return;
    MActivePresets& active = fPlugin.GetActivePresets();
    // An MException only sets these two values. The folder is therefore reread and the buttons
    // updated before the error box appears.
    bool failed = false;
    MString message;
    try {
        MCategorizerSaveDialog dialog(MTranslateMessage(MString("Save active preset")), &fWindow, categorizer,
                                      &active.categoryState, &active.itemInfo, nullptr,
                                      MString("SaveActivePreset"));
        // Only a confirmed dialog (1) saves. The plug-in writes its active-preset settings into a
        // fresh element, which the dialog then stores.
        if (dialog.ShowModal(&fWindow) == 1) {
            MXMLItem element;
            fPlugin.StoreActivePresetSettings(element);
            dialog.Save(element);
        }
    } catch (const MException& e) {
        failed = true;
        message = e.GetMessage();
    }
    // In every case the list shows the folder as it now is.
    if (fUserControls)
        fUserControls->ReadActivePresetsFolder();
    fPlugin.UpdateMultiParameterButtons();
    if (failed)
        ShowErrorMessage(MContent::FromText(message), &fWindow);
}

void MActivePresetsArea::Actualise()
{
    const MActivePresets& active = fPlugin.GetActivePresets();
    // The bound fields are rewritten first; the switches are then set and the selector redrawn
    // from fSelection.
    fEditState = active.editMode;
    if (fEditButton)
        fEditButton->SetSwitchValue(active.editMode);
    if (fEdit)
        fEdit->SetSwitched(active.editMode);
    fSelection = active.currentIndex;
    if (fSelector)
        fSelector->Refresh();
}

void MActivePresetsArea::OnEditButtonClicked(MOnItemParams<MCaptionButton*>*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnEditActivePresets", [&] { SwitchEditMode(fEditState); });
}

void MActivePresetsArea::OnEditClicked(MOnClickParams*)
{
    // The simple switch's own switched state is the wanted mode; without the switch it is false.
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnEditActivePresets",
                [&] { SwitchEditMode(fEdit && fEdit->IsSwitched()); });
}

void MActivePresetsArea::OnSelected(MOnNotifyParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnActivePresetSelected", [&] { OnActivePresetSelected(); });
}

void MActivePresetsArea::OnPresetFileClicked(MOnClickParams*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnActivePresetSelected", [&] { OnActivePresetSelected(); });
}

void MActivePresetsArea::OnSaveClicked(MOnItemParams<MCaptionButton*>*)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::SaveActivePresetDialog", [&] { SaveActivePresetDialog(); });
}
