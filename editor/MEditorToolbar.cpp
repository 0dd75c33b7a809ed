#include "editor/MEditorToolbar.h"

#include "core/MException.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "plugin/MChannelModes.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "values/MGUIEnumerations.h"

const char* const MEditorToolbar::kSettingsType = "MAudioPluginSettings";

namespace {

MButton* MakeToolbarButton(MControl* parent, MLayout* row, const char* id, const MContent& content)
{
    auto* button = new MButton(parent, id, content);
    row->AddControl(button);
    return button;
}

}  // namespace

MEditorToolbar::MEditorToolbar(MVantrelAudioEffectPlugin& plugin, MControl* container) : fPlugin(plugin)
{
    auto* row = new MLayoutTop(container);
    fChannelMode = MakeToolbarButton(container, row, "ChannelMode", MContent::FromText(MString()));
    fChannelMode->OnButtonClick.AddHandler(this, &MEditorToolbar::OnChannelModeClicked);
    MakeToolbarButton(container, row, "AB", MContent::FromText(MString("A/B")))
        ->OnButtonClick.AddHandler(this, &MEditorToolbar::OnABClicked);
    MakeToolbarButton(container, row, "copy", MContent(MString(), MStdIcon::EnumFromName("clipboardcopy")))
        ->OnButtonClick.AddHandler(this, &MEditorToolbar::OnCopyClicked);
    MakeToolbarButton(container, row, "paste", MContent(MString(), MStdIcon::EnumFromName("clipboardpaste")))
        ->OnButtonClick.AddHandler(this, &MEditorToolbar::OnPasteClicked);
    UpdateChannelModeButton();
}

MEditorToolbar::~MEditorToolbar() = default;

bool MEditorToolbar::UpdateChannelModeButton()
{
    const MString shortName(GetChannelModeInfo(fPlugin.fChannelModeRequested).shortName);
    if (MString::CompareNoCase(fChannelMode->GetContent().GetText(), shortName) == 0)
        return false;
    fChannelMode->SetContent(MContent::FromText(shortName));
    if (fPlugin.IsEditorShown())
        fChannelMode->Refresh();
    return true;
}

void MEditorToolbar::OnABButton()
{
    const int32_t previous = fPlugin.GetPreviousSlot();
    const int32_t slot = previous < 0 ? 1 : previous;
    if (slot == fPlugin.GetCurrentSlot())
        return;
    fPlugin.RequestSlot(slot);
    fPlugin.PerformChangeAHPreset();
}

void MEditorToolbar::CopySettingsToClipboard()
{
    try {
        MXMLItem settings;
        settings.name = kSettingsType;
        XMLStoreContext writing{1, &settings};
        fPlugin.StoreSettings(writing);
        MClipboard::SetXML(kSettingsType, settings);
    } catch (const MException&) {
    }
}

void MEditorToolbar::PasteSettingsFromClipboard()
{
    try {
        MXMLItem settings;
        settings.name = kSettingsType;
        MClipboard::GetXML(kSettingsType, settings);
        // The settings load swallows its own failures part way; data of
        // another kind, or values the plug-in refuses, are never applied.
        if (settings.name != MString(kSettingsType))
            return;
        // The plug-in's check of a state, under the name a state has.
        settings.name = "settings";
        const bool usable = fPlugin.IsStateUsable(settings);
        settings.name = kSettingsType;
        if (!usable)
            return;
        XMLStoreContext reading{0, &settings};
        fPlugin.StoreSettings(reading);
    } catch (const MException&) {
    }
}

// The channel-mode menu is not part of this editor yet: the button only
// shows the mode.
void MEditorToolbar::OnChannelModeClicked(MOnClickParams*) {}

void MEditorToolbar::OnABClicked(MOnClickParams*)
{
    MEntryPoint("MVantrelAudioEffectPlugin::OnABButton", [&] { OnABButton(); });
}

void MEditorToolbar::OnCopyClicked(MOnClickParams*)
{
    CopySettingsToClipboard();
}

void MEditorToolbar::OnPasteClicked(MOnClickParams*)
{
    PasteSettingsFromClipboard();
}
