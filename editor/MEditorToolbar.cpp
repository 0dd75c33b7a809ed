#include "editor/MEditorToolbar.h"

#include "core/MException.h"
#include "editor/MSurroundSettingsWindow.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "plugin/MChannelModes.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "values/MGUIEnumerations.h"

const char* const MEditorToolbar::kSettingsType = "MAudioPluginSettings";

namespace {

constexpr int64_t kSurroundSettingsItem = 10;
constexpr int64_t kActivateSurroundItem = 11;
constexpr int64_t kModeItemBase = 100;
// The menu's icon of each mode (null: none).
const char* const kChannelModeIcons[kChannelModeCount] = {
    "sound", "leftthin", "rightthin", nullptr, nullptr, nullptr, "invertphase", "mute", "mute", "mute", "mute",
    "morphing"};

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

void MEditorToolbar::OnChannelModeClicked(MOnClickParams*)
{
    MEntryPoint("MVantrelAudioEffectPlugin::ShowChannelModeMenu", [&] {
        MMenu* menu = BuildChannelModeMenu();
        menu->OnClose.AddHandler(this, &MEditorToolbar::OnChannelModeMenuClosed);
        menu->ShowModalNonBlocking(fChannelMode->GetWindow());
    });
}

MMenu* MEditorToolbar::BuildChannelModeMenu()
{
    fChannelModeMenu = std::make_unique<MMenu>(nullptr, "ChannelModeMenu");
    MMenu& menu = *fChannelModeMenu;
    MMenuItem* surroundItem = nullptr;
    for (int32_t mode = 0; mode < kChannelModeCount; ++mode) {
        const MChannelModeInfo& info = GetChannelModeInfo(mode);
        // The two-line row is markup: "&" in a caption is escaped here.
        auto* item = new MMenuItem(EscapeXMLText(MString(info.menuName)), EscapeXMLText(MString(info.description)),
                                   kChannelModeIcons[mode] ? MStdIcon::EnumFromName(kChannelModeIcons[mode]) : -1,
                                   kModeItemBase + mode);
        menu.AddItem(item);
        if (mode == kChannelModeSurround)
            surroundItem = item;
    }
    const bool surround = MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode();
    if (!surround) {
        surroundItem->SetEnabled(false);
        menu.AddSeparator();
    } else {
        menu.AddSeparator();
        menu.AddItem(new MMenuItem(MString("Surround settings"),
                                   MString("Displays additional settings for the surround mode."),
                                   MStdIcon::EnumFromName("settings"), kSurroundSettingsItem));
    }
    menu.AddItem(new MMenuItem(MString("Activate surround"),
                               MString("Enables or disables global support for surround."),
                               MStdIcon::EnumFromName(surround ? "checkboxon" : "checkboxoff"), kActivateSurroundItem));
    return &menu;
}

void MEditorToolbar::ChooseChannelModeItem(int64_t id)
{
    if (id >= kModeItemBase && id < kModeItemBase + kChannelModeCount) {
        fPlugin.fChannelModeRequested = static_cast<int32_t>(id - kModeItemBase);
        fPlugin.InitProcessing();
        UpdateChannelModeButton();
    } else if (id == kSurroundSettingsItem) {
        RunSurroundSettingsWindow(fChannelMode ? fChannelMode->GetWindow() : nullptr, fPlugin);
    }
}

void MEditorToolbar::OnChannelModeMenuClosed(MOnNotifyParams*)
{
    MEntryPoint("MVantrelAudioEffectPlugin::OnChannelModeMenu", [&] {
        if (fChannelModeMenu)
            ChooseChannelModeItem(fChannelModeMenu->GetChosenId());
    });
}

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
