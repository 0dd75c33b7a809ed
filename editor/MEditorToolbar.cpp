/*
 * Builds the plug-in's toolbar column in the editor and turns its clicks into plug-in actions. The
 * constructor creates the buttons, the slot selector bound to the plug-in's requested slot, and
 * the caption buttons, and wires each one to a handler; most handlers run their work inside
 * MEntryPoint under a named entry. The channel-mode button opens a menu kept in fChannelModeMenu,
 * and its close handler passes the chosen id to ChooseChannelModeItem. Copy and paste move the
 * settings through StoreSettingsLocked as an XML item named kSettingsType, and surround toggling
 * goes through the inherited RunCommand so that a refusal reaches the user.
 */
#include "editor/MEditorToolbar.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "editor/MABCDEditor.h"
#include "editor/MSettingsMenu.h"
#include "editor/MSurroundSettingsWindow.h"
#include "editor/MVantrelEditorCompanion.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MClipboard.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "plugin/MChannelModes.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "values/MGUIEnumerations.h"

// Used both as the clipboard's format name and as the XML root element's name, so paste can tell
// the plug-in's own data from anything else.
const char* const MEditorToolbar::kSettingsType = "MAudioPluginSettings";

namespace {

// The two surround items sit below kModeItemBase, so they never collide with a mode id, which is
// kModeItemBase plus the mode index.
constexpr int64_t kSurroundSettingsItem = 10;
constexpr int64_t kActivateSurroundItem = 11;
constexpr int64_t kModeItemBase = 100;
// The menu's icon of each mode (null: none).
const char* const kChannelModeIcons[kChannelModeCount] = {
    "sound", "leftthin", "rightthin", nullptr, nullptr, nullptr, "invertphase", "mute", "mute", "mute", "mute",
    "morphing"};

// The Shift bit from the header's modifier list; while it is set, the random action skips the
// editor refresh.
constexpr uint8_t kToolbarShiftKey = 0x40;

// Slot E: the first one the morph does not read.
constexpr int32_t kMorphKeepSlot = 4;
// {0} becomes the current slot's letter; the text is translated and then shown as markup, hence
// the p and b tags.
const char* const kMorphSlotQuestion =
    "Preset {0} is currently selected, which means that the changes you have made using ABCD morphing will "
    "replace it. ABCD morphing uses presets A,B,C and D, so next time you use it you would be morphing different "
    "presets, because you are going to change one of them.<p><p><b>Would you like to select preset E, so that the "
    "ABCD settings will be preseved?";

const char* const kToolbarHelp =
    "<name>Plugin toolbar</name> provides some global features, A-H presets and more.";
const char* const kSurroundDeactivatedMessage =
    "<b>Surround support has just been deactivated.</b><p><p>Please restart your host. It may also be necessary to "
    "let it rescan your plugins. From now on the plugins will provide maximally 2 inputs and 2 outputs.";
const char* const kSurroundActivatedMessage =
    "<b>Surround support has just been activated.</b><p><p>Please restart your host. It may also be necessary to "
    "let it rescan your plugins. From now on the plugins will provide maximally 8 inputs and 8 outputs if "
    "available. If the plugin or host starts malfunctioning, it is possible that your host is not capable of "
    "correct surround processing and you may need to disable the surround.";
const char* const kToolbarCopyHelp =
    "<name><img icon=clipboardcopy> button</name> copies current settings to clipboard. "
    "Other presets and upsampling settings are not copied.";
const char* const kToolbarPasteHelp =
    "<name><img icon=clipboardpaste> button</name> pastes settings from clipboard into current preset.";

// Looks up documentation text in the module by key; the product name serves as the key for the
// editor's own help.
MString ToolbarDocumentation(const MString& key)
{
    return MModule::LoadDocumentation(MGetModule(), key);
}

// Creates a button owned by parent and adds it to the given layout; returning it lets callers
// attach a click handler in the same expression.
MButton* MakeToolbarButton(MControl* parent, MLayout* column, const char* id, const MContent& content,
                           const MString& help)
{
    auto* button = new MButton(parent, id, content);
    button->SetHelp(help);
    column->AddControl(button);
    return button;
}

// Icon-only content: an empty text plus the standard icon looked up by name.
MContent ToolbarIconContent(const char* icon)
{
    return MContent(MString(), MStdIcon::EnumFromName(icon));
}

}  // namespace

MEditorToolbar::MEditorToolbar(MVantrelAudioEffectPlugin& plugin, MControl* editor) : fPlugin(plugin), fEditor(editor)
{
    fPlugin.ReadOnlinePresetExchange();

    MContent caption;
    // The caption is single-line markup: the product name, then the version in parentheses inside
    // a normal span; GetTitle builds the same text without markup.
    SetContentSTML(caption, MString("<p singleline=1>") + fPlugin.fProductName + MString(" <normal>(") +
                                fPlugin.fVersionText + MString(")"));
    editor->SetCaptionContent(caption);
    editor->SetHelp(ToolbarDocumentation(fPlugin.fProductName));

    // The container sits at the right of the editor root through an MLayoutRight; its vertical
    // layout stacks the controls in the order they are added below.
    fContainer = new MContainer(editor, "container");
    fContainer->SetHelp(MString(kToolbarHelp));
    (new MLayoutRight(editor))->AddControl(fContainer);
    auto* column = new MLayoutVertical(fContainer);

    // The placeholder text is replaced by the mode's short name when UpdateChannelModeButton runs
    // at the end of the constructor, unless it already matches case-insensitively.
    fChannelMode = MakeToolbarButton(fContainer, column, "ChannelMode", MContent::FromText(MString("AAA")),
                                     ToolbarDocumentation("F_ChannelMode"));
    fChannelMode->OnButtonClick.AddHandler(this, &MEditorToolbar::OnChannelModeClicked);

    fSlots = new MSelector(fContainer, "presets");
    // The item index equals the slot number: item 0 is 'A', item 1 is 'B', and so on.
    for (char slot = 'A'; slot < 'A' + MVantrelAudioEffectPlugin::kSlotCount; ++slot)
        fSlots->AddItem(MContent::FromText(MString(char16_t(slot))));
    // The selector reads and writes the plug-in's requested-slot binding, so a choice sets the
    // requested slot and OnSlotSelected then performs the switch.
    fSlots->SetSelectionRef(MSelectionBinding::External(fPlugin.GetRequestedSlotBinding()), false);
    fSlots->SetHelp(ToolbarDocumentation("F_AHPresets"));
    fSlots->OnChange.AddHandler(this, &MEditorToolbar::OnSlotSelected);
    column->AddControl(fSlots);

    MakeToolbarButton(fContainer, column, "AB", MContent::FromText(MString("A/B")),
                      ToolbarDocumentation("F_AB"))
        ->OnButtonClick.AddHandler(this, &MEditorToolbar::OnABClicked);
    MakeToolbarButton(fContainer, column, "Morph", ToolbarIconContent("morphing"), ToolbarDocumentation("F_AHMorphing"))
        ->OnButtonClick.AddHandler(this, &MEditorToolbar::OnMorphClicked);

    auto* clipboard = new MContainer(fContainer, "cp");
    column->AddControl(clipboard);
    auto* row = new MLayoutHorizontal(clipboard);
    MakeToolbarButton(clipboard, row, "copy", ToolbarIconContent("clipboardcopy"), MString(kToolbarCopyHelp))
        ->OnButtonClick.AddHandler(this, &MEditorToolbar::OnCopyClicked);
    MakeToolbarButton(clipboard, row, "paste", ToolbarIconContent("clipboardpaste"), MString(kToolbarPasteHelp))
        ->OnButtonClick.AddHandler(this, &MEditorToolbar::OnPasteClicked);

    MModulationEngine* engine = fPlugin.GetModulationEngine();
    // The MIDI button is created only if an engine exists and has controller assignments when the
    // toolbar is built; assignments made later add no button until it is built again.
    if (engine && engine->HasControllerAssignments()) {
        MakeToolbarButton(fContainer, column, "MIDI", MContent::FromText(MString("MIDI")),
                          ToolbarDocumentation("F_MIDI"))
            ->OnButtonClick.AddHandler(this, &MEditorToolbar::OnMIDIClicked);
    }

    // Runs once every control exists, so the button shows the requested mode's short name from the
    // start.
    UpdateChannelModeButton();

    auto* settings = new MCaptionButton("settings", MContent(MString(), MStdIcon::EnumFromName("settings")), false,
                                        MBoundBool());
    settings->SetHelp(ToolbarDocumentation("F_PluginSettings"));
    settings->AddClickHandler(this, &MEditorToolbar::OnSettingsClicked);
    editor->AddCaptionButton(settings);
    MVantrelEditorCompanion::Of(fPlugin).AddInfoButton(editor);
    if (fPlugin.fRandomButtonEnabled) {
        auto* random = new MCaptionButton("random", MContent(MString(), MStdIcon::EnumFromName("randomize")), false,
                                          MBoundBool());
        random->SetHelp(ToolbarDocumentation("F_PluginRandom"));
        random->AddClickHandler(this, &MEditorToolbar::OnRandomClicked);
        // Inserted at index 0, ahead of the settings and info buttons added before it.
        editor->InsertCaptionButton(0, random);
    }
}

MEditorToolbar::~MEditorToolbar() = default;

MString MEditorToolbar::GetTitle() const
{
    return fPlugin.fProductName + MString(" (") + fPlugin.fVersionText + MString(")");
}

bool MEditorToolbar::UpdateChannelModeButton()
{
    const MString shortName(GetChannelModeInfo(fPlugin.fChannelModeRequested).shortName);
    // The comparison ignores case: a text that differs only in case counts as unchanged, and the
    // button is left as it is with false returned.
    if (MString::CompareNoCase(fChannelMode->GetContent().GetText(), shortName) == 0)
        return false;
    fChannelMode->SetContent(MContent::FromText(shortName));
    // Repaints only while the editor is shown.
    if (fPlugin.IsEditorShown())
        fChannelMode->Refresh();
    return true;
}

void MEditorToolbar::OnABButton()
{
    const int32_t previous = fPlugin.GetPreviousSlot();
    // A negative previous slot means no switch has happened yet, so slot 1 (B) is used; if that
    // slot is already current, nothing happens.
    const int32_t slot = previous < 0 ? 1 : previous;
    if (slot == fPlugin.GetCurrentSlot())
        return;
    // The selector shows the slot at once; the switch follows here rather
    // than through its posted notification, so A/B acts within the click.
    fSlots->SetSelectionRef(MSelectionBinding::Set(slot), false);
    fPlugin.RequestSlot(slot);
    fPlugin.PerformChangeAHPreset();
}

void MEditorToolbar::OnRandomButton(uint8_t modifiers)
{
    fPlugin.OnRandomButton(modifiers);
    // With Shift (0x40) set the editor is not refreshed: modifiers 0x60 (Option and Shift) skip
    // the refresh, while 0x20 alone refreshes.
    if ((modifiers & kToolbarShiftKey) == 0)
        fEditor->Refresh();
}

void MEditorToolbar::CopySettingsToClipboard()
{
    try {
        MXMLItem settings;
        settings.name = kSettingsType;
        // The same StoreSettingsLocked call writes or reads depending on the context: the writing
        // context here passes 1, and the paste's reading context passes 0.
        XMLStoreContext writing{1, &settings};
        fPlugin.StoreSettingsLocked(writing);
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
        // The name is set back to kSettingsType, as the copy wrote it, before the load.
        settings.name = kSettingsType;
        if (!usable)
            return;
        XMLStoreContext reading{0, &settings};
        fPlugin.StoreSettingsLocked(reading);
        // Reached only after a load; a foreign or refused clipboard returns earlier and sends
        // nothing.
        fPlugin.SendAllAutomation();
    } catch (const MException&) {
    }
}

void MEditorToolbar::OnChannelModeClicked(MOnClickParams*)
{
    // The menu opens without blocking; the choice arrives later through the close handler
    // registered here.
    MEntryPoint("MVantrelAudioEffectPlugin::ShowChannelModeMenu", [&] {
        MMenu* menu = BuildChannelModeMenu();
        menu->OnClose.AddHandler(this, &MEditorToolbar::OnChannelModeMenuClosed);
        menu->ShowModalNonBlocking(fChannelMode->GetWindow());
    });
}

MMenu* MEditorToolbar::BuildChannelModeMenu()
{
    // Assigning a new menu destroys the one from the previous opening, so the member always holds
    // the latest.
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
    // Without process-wide surround support, the surround mode row stays in the list but disabled,
    // and "Surround settings" is left out.
    if (!surround) {
        surroundItem->SetEnabled(false);
        menu.AddSeparator();
    } else {
        menu.AddSeparator();
        menu.AddItem(new MMenuItem(MString("Surround settings"),
                                   MString("Displays additional settings for the surround mode."),
                                   MStdIcon::EnumFromName("settings"), kSurroundSettingsItem));
    }
    // Always present; its checkbox icon shows the current process-wide setting.
    menu.AddItem(new MMenuItem(MString("Activate surround"),
                               MString("Enables or disables global support for surround."),
                               MStdIcon::EnumFromName(surround ? "checkboxon" : "checkboxoff"), kActivateSurroundItem));
    return &menu;
}

void MEditorToolbar::ChooseChannelModeItem(int64_t id)
{
    // Only ids inside the mode range select a mode: 103 selects mode 3, while -1 from a menu
    // closed without a choice matches no branch.
    if (id >= kModeItemBase && id < kModeItemBase + kChannelModeCount) {
        fPlugin.fChannelModeRequested = static_cast<int32_t>(id - kModeItemBase);
        // Processing is prepared again for the new mode before the button shows its short name.
        fPlugin.InitProcessing();
        UpdateChannelModeButton();
    } else if (id == kSurroundSettingsItem) {
        RunSurroundSettingsWindow(fChannelMode ? fChannelMode->GetWindow() : nullptr, fPlugin);
    } else if (id == kActivateSurroundItem) {
        ToggleSurroundSupport();
    }
}

void MEditorToolbar::ToggleSurroundSupport()
{
    // Error boxes from RunCommand then appear over the window that holds the channel-mode button.
    SetMessageParent(fChannelMode ? fChannelMode->GetWindow() : nullptr);
    RunCommand([&] {
        // Process-wide: instances made from now on read it; this one keeps
        // its channels and mode.
        const bool wasOn = MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode();
        MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(!wasOn);
        MContent message;
        SetContentSTML(message,
                       MTranslateMessage(MString(wasOn ? kSurroundDeactivatedMessage : kSurroundActivatedMessage)));
        // Shown only when SetSurroundMode returns normally; if it throws an MException, RunCommand
        // shows the refusal instead.
        ShowInformationMessage(message, nullptr);
    });
}

void MEditorToolbar::OnChannelModeMenuClosed(MOnNotifyParams*)
{
    MEntryPoint("MVantrelAudioEffectPlugin::OnChannelModeMenu", [&] {
        // The id chosen in the menu that just closed decides the action.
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

void MEditorToolbar::OnSlotSelected(MOnNotifyParams*)
{
    // The selector's binding has already set the requested slot; this performs the switch to it.
    MEntryPoint("MVantrelAudioEffectPlugin::OnAHPresetSelected", [&] { fPlugin.PerformChangeAHPreset(); });
}

void MEditorToolbar::OnMorphClicked(MOnClickParams*)
{
    MEntryPoint("OnPresetMorph", [&] { OnPresetMorph(); });
}

void MEditorToolbar::OnPresetMorph()
{
    // Read before storing; slots 0 to 3 are the morph's A to D.
    const int32_t slot = fPlugin.GetCurrentSlot();
    // The window reads its corners from the stored slots: the current one
    // must hold the user's edits, not what it held at the last switch.
    fPlugin.StoreCurrentSlot();
    MControl* owner = fContainer ? fContainer->GetWindow() : nullptr;
    // The question is asked only if the window returned true and the current slot is A to D; slots
    // E to H (4 and up) return here.
    if (!RunABCDEditor(owner, fPlugin) || slot > 3)
        return;
    MContent question;
    // The letter comes from the slot index, so slot 2 gives 'C'.
    SetContentSTML(question, MStringFormatter::Format(MTranslateMessage(MString(kMorphSlotQuestion)),
                                                      MString(char16_t(u'A' + slot))));
    if (!AskQuestion(question, owner, true))
        return;
    // The selector shows E first and the plug-in then adopts it, in the same order as OnABButton.
    fSlots->SetSelectionRef(MSelectionBinding::Set(kMorphKeepSlot), false);
    fPlugin.AdoptSlot(kMorphKeepSlot);
}

void MEditorToolbar::OnMIDIClicked(MOnClickParams*)
{
    // A toggle: the second click hides the window, and with it MIDI learn.
    fPlugin.OpenControllerEditor(-1, 0, true);
}

void MEditorToolbar::OnSettingsClicked(MOnItemParams<MCaptionButton*>*)
{
    // The plug-in object keeps the menu: its actions rebuild this editor.
    MEntryPoint("MVantrelAudioEffectPlugin::ShowSettingsMenu",
                [&] { MVantrelEditorCompanion::Of(fPlugin).GetSettingsMenu().ShowSettingsMenu(); });
}

void MEditorToolbar::OnRandomClicked(MOnItemParams<MCaptionButton*>*)
{
    // The editor's key modifiers at the time of the click are passed on, so Shift decides whether
    // the editor is refreshed.
    MEntryPoint("MVantrelAudioEffectPlugin::OnRandomButton", [&] { OnRandomButton(fEditor->GetKeyModifiers()); });
}
