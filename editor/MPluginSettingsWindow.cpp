/*
 * Builds the settings window as a vertical layout holding one "general" panel. Each row is a top
 * layout with a check box, and the first row also holds the "Exchange now!" button. Each control
 * is then connected to a handler that applies its setting at once. The exchange switch and the
 * confirmations go through RunCommand into the configuration, sample-accurate events go to the
 * plug-in object, and tablet mode goes to the process-wide flag and is followed by an editor mode
 * update. The exchange address is built from the host given to the constructor and kExchangePath.
 */
#include "editor/MPluginSettingsWindow.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "gui/MControlFlags.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MStatic.h"
#include "io/MModule.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "presets/MPresetExchange.h"
#include "presets/MPresetManagerBase.h"
#include "values/MContent.h"

const char* const MPluginSettingsWindow::kExchangePath = "/monlinepresetexchange.php";

namespace {

// The box is created under parent with the given id and caption, and its help is loaded from the
// module's documentation under the help key. The caller still has to add it to a layout.
MCheckBox* MakeSettingsBox(MControl* parent, const char* id, const char* caption, bool on, const char* help)
{
    auto* box = new MCheckBox(parent, MString(id), MContent::FromText(MString(caption)));
    box->SetChecked(on ? 1 : 0);
    box->SetHelp(MModule::LoadDocumentation(MGetModule(), MString(help)));
    return box;
}

}  // namespace

MPluginSettingsWindow::MPluginSettingsWindow(MAudioEffectPluginToAudioPluginAdapter& plugin,
                                             MPresetManagerBase* presets, const MString& exchangeHost)
    : MWindow(nullptr, MString("PluginSettings"), MTranslateMessage(MString("Settings")), 1), fPlugin(plugin),
      fPresets(presets), fExchangeHost(exchangeHost)
{
    // The handlers' message boxes are parented to this window.
    SetMessageParent(this);
    SetHelp(MTranslateMessage(MString("<name>Plugin settings window</name> offers more advanced settings and is "
                                      "available via the settings menu.")));
    // Sub-control states are not saved, so the boxes always start from the current settings.
    SetFlag(MControlFlag::SaveSubControlState, false);
    new MLayoutVertical(this);
    auto* general = new MPanel(this, "general", false);
    general->SetLayoutRatio({general->GetLayoutRatio().x, 0});
    GetLayout(0)->AddControl(general);

    auto* exchangeRow = new MLayoutTop(general);
    fExchange = MakeSettingsBox(general, "enableonlinepresetexchange", "Enable online preset exchange",
                                presets && !presets->GetExchangeAddress().IsEmpty(), "F_OnlinePresetExchange");
    fExchangeNow = new MButton(general, "onlinepresetexchangenow", MContent::FromText(MString("Exchange now!")));
    fExchangeNow->SetLayoutRatio({0, fExchangeNow->GetLayoutRatio().y});
    exchangeRow->AddControl(fExchange);
    exchangeRow->AddControl(fExchangeNow);
    // Without a preset manager there is nothing to exchange.
    fExchange->SetEnabled(presets != nullptr);
    fExchangeNow->SetEnabled(presets != nullptr);

    fConfirmations = MakeSettingsBox(general, "showconfirmations", "Show confirmations for destructive actions",
                                     MAudioEffectPluginToAudioPluginAdapter::IsConfirmationEnabled(),
                                     "F_ShowConfirmation");
    (new MLayoutTop(general))->AddControl(fConfirmations);
    fSampleAccurate = MakeSettingsBox(general, "sampleaccurateevents", "Sample-accurate event processing",
                                      plugin.fSampleAccurateEvents != 0, "F_SampleAccurateEvents");
    (new MLayoutTop(general))->AddControl(fSampleAccurate);
    fTablet = MakeSettingsBox(general, "TabletMode", "Tablet mode", MAudioEffectPluginToAudioPluginAdapter::TabletMode(),
                              "F_TabletMode");
    (new MLayoutTop(general))->AddControl(fTablet);

    // Handlers are connected only after every box has its initial state, so the SetChecked calls
    // above reach none of them.
    fExchange->OnChange.AddHandler(this, &MPluginSettingsWindow::OnOnlinePresetExchange);
    fExchangeNow->OnButtonClick.AddHandler(this, &MPluginSettingsWindow::OnExchangeNow);
    fConfirmations->OnChange.AddHandler(this, &MPluginSettingsWindow::OnShowConfirmations);
    fSampleAccurate->OnChange.AddHandler(this, &MPluginSettingsWindow::OnSampleAccurateEvents);
    fTablet->OnChange.AddHandler(this, &MPluginSettingsWindow::OnTabletMode);
}

MPluginSettingsWindow::~MPluginSettingsWindow() = default;

MCheckBox* MPluginSettingsWindow::GetBox(const char* id) const
{
    const MString name(id);
    // Only the four check boxes are searched; the button is reached through GetExchangeButton.
    // Returns null for any other id.
    for (MCheckBox* box : {fExchange, fConfirmations, fSampleAccurate, fTablet})
        if (box->GetId() == name)
            return box;
    return nullptr;
}

MString MPluginSettingsWindow::GetExchangeAddress() const
{
    return MString("http://") + fExchangeHost + MString(kExchangePath);
}

void MPluginSettingsWindow::OnOnlinePresetExchange(MOnNotifyParams*)
{
    // Only state 1 counts as checked; every other state turns the exchange off.
    const bool on = fExchange->GetState() == 1;
    RunCommand([&] {
        // The switch is stored as 1 or 0. An empty address turns the manager's exchange off, and
        // the constructor reads that same address to check the box.
        MAudioEffectPluginToAudioPluginAdapter::WriteConfigurationSwitch("OnlinePresetExchange", on ? 1 : 0);
        if (fPresets)
            fPresets->SetExchangeAddress(on ? GetExchangeAddress() : MString());
    });
}

void MPluginSettingsWindow::OnExchangeNow(MOnClickParams*)
{
    // The button is disabled without a manager; this guard covers a call made anyway.
    if (!fPresets)
        return;
    try {
        // Gives the number of presets added. An MException from the exchange ends up in an error
        // box and is not passed on.
        const int32_t added = PerformOnlinePresetExchange(*fPresets, GetExchangeAddress(), this);
        if (added != 0)
            ShowInformation(MStringFormatter::Format(MTranslateMessage(MString("{0} presets have been added.")), added));
        else
            ShowInformation(MTranslateMessage(MString("There are no new presets available. Note that presets are "
                                                      "managed by our administrators and this is done usually once "
                                                      "a week.")));
    } catch (const MException& exception) {
        ShowError(exception.GetMessage());
    }
}

void MPluginSettingsWindow::OnShowConfirmations(MOnNotifyParams*)
{
    RunCommand([&] { MAudioEffectPluginToAudioPluginAdapter::SetConfirmationEnabled(fConfirmations->GetState() == 1); });
}

void MPluginSettingsWindow::OnSampleAccurateEvents(MOnNotifyParams*)
{
    // Written straight to the plug-in object, without RunCommand or any message.
    fPlugin.fSampleAccurateEvents = fSampleAccurate->GetState() == 1 ? 1 : 0;
}

void MPluginSettingsWindow::OnTabletMode(MOnNotifyParams*)
{
    // TabletMode() gives the process-wide flag by reference; it holds the new value before
    // SetEditorMode runs.
    MAudioEffectPluginToAudioPluginAdapter::TabletMode() = fTablet->GetState() == 1;
    RunCommand([] { MAudioEffectPluginToAudioPluginAdapter::SetEditorMode(); });
}
