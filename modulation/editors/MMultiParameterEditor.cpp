/*
 * Builds and drives the settings window for one multiparameter: behaviour and information panels
 * on top, then a parameters panel that switches between the shared target list and a bank page
 * with one column per bank. The target list reaches the multiparameter's targets through this
 * class's target-source methods, and bank columns hold one value button per target row that reads
 * and writes that target's stored bank value. Refreshing runs in a fixed order: rows are
 * synchronised, shown stale columns are re-measured, then the bank scroller is laid out once.
 * While a preset reload runs, fReloading defers all bank layout to the final window refresh.
 */
#include "modulation/editors/MMultiParameterEditor.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "gui/MControlBuilders.h"
#include "gui/MControlFlags.h"
#include "gui/MDocumentation.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/styles/MWindowsStyles.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MStaticLink.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTabSet.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/lists/MMenu.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/MMultiParameter.h"
#include "modulation/editors/MModulationSubEditorWindow.h"
#include "modulation/editors/MMultiParameterBanks.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MParameterClasses.h"
#include "plugin/MPluginUserInterface.h"
#include "plugin/MSubEditors.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "values/MModulationEnumerations.h"
#include "values/MValueEnum.h"

namespace {

// Passes the text through the translation table, so every caption and help text built here is
// shown translated.
MString MultiEditorText(const char* text)
{
    return MTranslateMessage(MString(text));
}

// Loads the named documentation entry from this module's resources.
MString MultiEditorDocumentation(const char* key)
{
    return MModule::LoadDocumentation(MGetModule(), MString(key));
}

// The help texts held in the program, by control name.
struct MultiEditorHelp {
    // Control name used as the lookup key in MultiEditorHelpText.
    const char* id;
    // Untranslated help markup; it is translated only when looked up.
    const char* text;
};
const MultiEditorHelp kMultiEditorHelp[] = {
    {"Speed",
     "<name>Speed</name> controls the interpolation time. When it is zero, when you change the multiparameter value, "
     "the associated parameters are adjusted immediately. If this is nonzero however, the actual parameters won't "
     "change immediately and rather slowly interpolate over time. The speed value is actually time needed to go "
     "from minimum to maximim or vice versa. So if this is 1 second, current value is say 0% and you click 100%, it "
     "will take 1 second for the multiparameter to get there.<p>This feature is provided mainly because changing "
     "some parameter via MIDI or mouse may cause unnecessary zipper noise or inaccuracies due to low MIDI precision. "
     "Using the interpolation you can somewhat slow everything down, so that the the artifacts become negligible. "
     "It can also be used creatively. The default value has been experimentally tested to avoid all artifacts for "
     "most parameters."},
    {"SwitchTime",
     "<name>Switch time</name> defines time needed to switch from the minimum value to the maximum one, or "
     "conversely. It is used only in <value>switch</value> and <value>trigger</value> modes."},
    {"ValueMode",
     "<name>Value mode</name> controls units displayed on the multiparameter. <value>Percents</value> mode lets the "
     "multiparameter display percents between 0% to 100%. <value>By first parameter</value> mode uses the current "
     "value of the first parameter controlled by the multiparameter. For example, if you want to control a plugin "
     "gain, but also in addition to the changed gain control other parameters, you may still want to call the "
     "multiparameter gain and the units should be decibels as usual, not percents which do not make much sense for "
     "such parameter."},
    {"SetDefault",
     "<name>Set current value as default</name> stores current value as default one for the multiparameter. The "
     "multiparameter's control responds to right-click by settings the default value the same way other parameters "
     "do. This way you can select this default value. It is also essential when building your own active-presets."},
    {"Name",
     "<name>Name</name> specifies name of the parameter, which is shown on the multiparameter button. The name is "
     "also used for active presets - if the name is specified, then the multiparameter serves as a parameter for "
     "the active preset. However if the first character is *, then the parameter is hidden. This is useful if you "
     "need some internal multiparameters, which you don't want to show for some reason."},
    {"Group",
     "<name>Group</name> can be used to put some multiparameters into the same group, which results in placing them "
     "in the same panel on the active preset editor."},
    {"GUI.Size",
     "<name>Big control</name> checkbox controls if the parameter should be displayed using big knobs or buttons on "
     "the easy screen as opposed to the small ones."},
    {"GUI.SameRow",
     "<name>Same row</name> checkbox defines if the parameter should be displayed next to the previous one on the "
     "easy screen. Otherwise it will be placed on the next row. This setting serves as a hint and the plugin may "
     "ignore it."},
    {"MultiParamParameters",
     "<name>Parameters panel</name> configures how the multiparameter assignes values to the target parameters."},
    {"Interpolate",
     "<name>Interpolate values</name> controls if the parameter value will be interpolated between banks or if it "
     "will take the value from the nearest bank. For example, when bank A contains value 0% for the parameter and "
     "bank B contains 100% and you set the multiparameter to 30%, then when interpolation is enabled, 30% is "
     "selected for that parameter, when the interpolation is disabled, the nearest value, 0%, is selected."},
    {"Banks",
     "<name>Number of banks</name> controls the number of settings the multiparameter stores for all parameters. By "
     "changing multiparameter value all associated parameters are then modified according to these settings. Note "
     "that when you change number of banks, multiparameter will behave differently, because the multiparameter's "
     "range from 0% to 100% will be distributed between a different number of presets, hence if you automated the "
     "multiparameter value in your host for example, this is usually not desired."},
    {"SortUp",
     "<name><img icon=up> Sort banks (up) button</name> reorders the banks so that values of the selected parameter "
     "are increasing."},
    {"SortDown",
     "<name><img icon=down> Sort banks (down) button</name> reorders the banks so that values of the selected "
     "parameter are decreasing."},
    {"Reverse",
     "<name>Reverse button</name> reverses the order of banks, so that the first bank contains values of the "
     "previously last one and vice versa."},
    {"Load",
     "<name><img icon=load> button</name> loads the bank settings by setting all associated parameters to the "
     "values in particular bank."},
    {"Save",
     "<name><img icon=save> button</name> saves the bank settings by storing current values of all associated "
     "parameters into the particular bank."},
    {"Process", "<name><img icon=Menu> button</name> provides some additional options related to the bank."},
};

// Scans the help table for an exact id match and returns its translated text, or an empty string
// when the id is absent, so a control without an entry gets empty help.
MString MultiEditorHelpText(const char* id)
{
    for (const MultiEditorHelp& help : kMultiEditorHelp)
        if (MString(help.id) == MString(id))
            return MultiEditorText(help.text);
    return MString();
}

// A bank value button's link back to its target row and bank.
class ValueConvertorPresetTag : public MObject {
public:
    // Holds a plain pointer to the editor, so a tag must not outlive the editor whose bank value
    // owns it.
    ValueConvertorPresetTag(MMultiParameterEditor& editor, int32_t row, int32_t bank)
        : editor(&editor), row(row), bank(bank)
    {
    }
    // Editor whose multiparameter and plug-in GetBankValueText reads through this tag.
    MMultiParameterEditor* editor;
    // Target row whose bank value the button shows; GetBankValueText checks it against the current
    // target count before use.
    int32_t row;
    // Bank index into the target's banks array.
    int32_t bank;
};

using MultiEditorSubWindow = MModulationSubEditorWindow<MMultiParameterEditor>;
using MultiEditorFactory =
    MModulationSubEditorFactory<MMultiParameterEditor, MSubEditorKind::kMultiParameter,
                                &MModulationEngineImpl::multiParameters>;

// The four buttons of a bank column: name and standard icon ("load",
// "save", "randomize", "menu").
struct MultiEditorBankButton {
    // Button name, also the key for its help text, except for the random button which takes
    // documentation instead.
    const char* id;
    // Icon number passed to the button content as it stands.
    int32_t icon;
};
const MultiEditorBankButton kMultiEditorBankButtons[4] = {
    {"Load", 39}, {"Save", 40}, {"Random", 119}, {"Process", 122}};

}  // namespace

// Builds the whole window; the order of steps matters: fTargets must exist before BuildBankPage,
// which hooks the interpolate checkbox to it, and the bank count is normalised before it is copied
// into fBankCount for the count control.
MMultiParameterEditor::MMultiParameterEditor(int32_t index, MMultiParameter& multiParameter,
                                             MAudioEffectPluginToAudioPluginAdapter& plugin)
    : MWindow(nullptr, MString("MultiParameter_Settings_") + MString::FromInteger(index + 1),
              MultiEditorText("Multiparameter ") + MString::FromInteger(index + 1), 0),
      fMultiParameter(multiParameter), fPlugin(plugin),
      fSwitchTimeValue(MValueBinding<double>::Variable(multiParameter.switchTimeRecord.value), 0, 60),
      fSpeedValue(MValueBinding<double>::Variable(multiParameter.speedRecord.value), 0, 10)
{
    // Defaults on a right-click reset: 1 for switch time (range 0 to 60) and 0.2 for speed (range
    // 0 to 10).
    fSwitchTimeValue.SetDefault(1);
    fSpeedValue.SetDefault(0.2);
    NormalizeBankCount(fMultiParameter);
    // fBankCount is the editor's copy bound to the count control; OnBankCountChanged writes it
    // back clamped.
    fBankCount = EditorBankCount(fMultiParameter);
    SetCaption(MultiEditorText("Multiparameter ") + MString::FromInteger(index + 1), 2);
    SetFlag(MControlFlag::SaveSubControlState, false);
    SetMinimalClientSize({700, 0});
    SetHelp(MultiEditorDocumentation("F_MultiParameter"));
    // The preset manager's change event drives OnPresetLoaded, which reloads every field of this
    // window.
    MPresetManagerBase& presets = MultiParameterPresetManager(fMultiParameter);
    presets.CreatePresetsButton(this, 1, false);
    presets.GetChangeEvent().AddHandler(this, &MMultiParameterEditor::OnPresetLoaded);
    presets.CreateCopyPasteButtons(this);
    const int32_t editorMode = MWindows::GetEditorMode();

    auto* top = new MLayoutTop(this);
    auto* global = new MPanel(this, "global", false);
    top->AddControl(global);
    BuildBehaviour(*global, editorMode);
    BuildInformation(*global);

    // One panel hosts both pages; fPageSwitch shows either the target list (Normal) or the bank
    // page (Bank).
    fParametersPanel = new MPanel(this, "MultiParamParameters", true);
    fParametersPanel->SetCaption(MultiEditorText("Parameters"), 2);
    fParametersPanel->SetHelp(MultiEditorHelpText("MultiParamParameters"));
    fParametersPanel->SetMinimalClientSize({150, 0});
    SetClientControl(fParametersPanel);
    fNormalPanel = new MContainer(fParametersPanel, "Normal");
    fBankPanel = new MContainer(fParametersPanel, "Bank");
    // The editor acts as its own target source, so the list reads and edits
    // fMultiParameter.targets through GetTarget, InsertTarget and the other methods below.
    fTargets = std::make_unique<MTargetListPanel>(*this, *fParametersPanel, *fNormalPanel,
                                                  static_cast<MTargetListSource&>(*this), editorMode);
    fTargets->shapeWindowId = MString("MultiParameter_TransformationShape");
    // Normal is added first and Bank second; ShowMode picks between them by pointer, not by index.
    fPageSwitch = new MLayoutSwitch(fParametersPanel);
    fPageSwitch->AddControl(fNormalPanel);
    fPageSwitch->AddControl(fBankPanel);
    BuildBankPage(editorMode);

    // The headers follow the value wherever it is changed from.
    if (auto* value = dynamic_cast<ParameterBaseCustom*>(fMultiParameter.valueParameter))
        value->fUpdateEditorEvent.AddHandler(this, &MMultiParameterEditor::OnValueChanged);

    // Every column is still visible here: a new window measures them all.
    RefreshParameters();
    // RefreshMode applies the stored mode, bank count and headers after the rows exist.
    RefreshMode();
}

// Called whenever the value parameter updates its editor, so the header highlight tracks the
// current value.
void MMultiParameterEditor::OnValueChanged(MOnNotifyParams*)
{
    UpdateBankHeaders();
}

// The target list panel is released at the very start of the destructor, before any other member
// or the MWindow base is torn down.
MMultiParameterEditor::~MMultiParameterEditor()
{
    fTargets.reset();
}

// Builds the behaviour panel: mode tabs, speed and switch-time controls, value mode and the
// set-default button.
void MMultiParameterEditor::BuildBehaviour(MControl& global, int32_t editorMode)
{
    auto* behaviour = new MPanel(&global, "Behaviour", true);
    behaviour->SetCaption(MultiEditorText("Behaviour"), 2);
    (new MLayoutTop(&global))->AddControl(behaviour);
    fModeTabs = new MTabSet(behaviour, "Mode", true);
    fModeTabs->SetFont(4);
    fModeTabs->SetHelp(MultiEditorDocumentation("F_MultiParameterMode"));
    // Tabs are added in mode order, so tab index equals mode number for modes up to Banks.
    for (const char* tab : {"Normal", "Switch", "Trigger", "Banks"})
        fModeTabs->AddButton(MContent(MString(tab)), nullptr);
    // Any stored mode beyond Banks selects the Banks tab.
    fModeTab = static_cast<int32_t>(std::min<uint32_t>(fMultiParameter.mode, MultiParameterBanks));
    fModeTabs->BindSelection(&fModeTab, false);
    fModeTabs->OnChange.AddHandler(this, &MMultiParameterEditor::OnModeSelected);
    (new MLayoutTop(behaviour))->AddControl(fModeTabs);

    // Four-column grid; the value-mode switcher spans three of them next to its label.
    auto* grid = new MLayoutGrid(behaviour, 4, 0);
    // The value is shown on a square-law scale, which gives finer steps near zero; the control
    // owns the scale object.
    fSpeedControl = static_cast<MControlValue*>(CreateValueControl(
        behaviour, editorMode, MultiEditorText("Speed"), MString("Speed"), new MValueScaleSqr(&fSpeedValue, false),
        MControlValue::kOwnsValue));
    fSpeedControl->SetHelp(MultiEditorHelpText("Speed"));
    fSwitchTimeControl = static_cast<MControlValue*>(
        CreateValueControl(behaviour, editorMode, MultiEditorText("Switch time"), MString("SwitchTime"),
                           new MValueScaleSqr(&fSwitchTimeValue, false), MControlValue::kOwnsValue));
    fSwitchTimeControl->SetHelp(MultiEditorHelpText("SwitchTime"));
    // Editing the value mode writes fMultiParameter.valueMode directly through the binding;
    // OnInfoEdited then stores name and group too.
    auto* valueMode = new MSwitcher(
        behaviour, "ValueMode",
        new MValueEnum<MMultiParameterValueMode>(
            MValueBinding<int32_t>::Variable(*reinterpret_cast<int32_t*>(&fMultiParameter.valueMode))),
        MControlValue::kOwnsValue, true);
    valueMode->SetHelp(MultiEditorHelpText("ValueMode"));
    valueMode->OnChange.AddHandler(this, &MMultiParameterEditor::OnInfoEdited);
    CreateLabeledControl(behaviour, MultiEditorText("Value mode"), valueMode);
    grid->SetControlSpan(valueMode, 3, 1);

    auto* setDefault = new MButton(behaviour, "SetDefault", MContent(MultiEditorText("Set current value as default")));
    setDefault->SetHelp(MultiEditorHelpText("SetDefault"));
    setDefault->OnButtonClick.AddHandler(this, &MMultiParameterEditor::OnSetDefaultClick);
    (new MLayoutTop(behaviour))->AddControl(setDefault);
}

// Builds the information panel: name and group edits, the two GUI checkboxes and a button for the
// longer description text.
void MMultiParameterEditor::BuildInformation(MControl& global)
{
    auto* info = new MPanel(&global, "Info", true);
    info->SetCaption(MultiEditorText("Information"), 2);
    (new MLayoutTop(&global))->AddControl(info);
    new MLayoutGrid(info, 2, 0);
    // Both edits start from the multiparameter's strings; OnInfoEdited copies the edit text back
    // on every change.
    fNameEdit = new MEdit(info, "Name", fMultiParameter.name, false);
    fNameEdit->SetHelp(MultiEditorHelpText("Name"));
    fNameEdit->OnChange.AddHandler(this, &MMultiParameterEditor::OnInfoEdited);
    CreateLabeledControl(info, MultiEditorText("Name"), fNameEdit);
    fGroupEdit = new MEdit(info, "Group", fMultiParameter.group, false);
    fGroupEdit->SetHelp(MultiEditorHelpText("Group"));
    fGroupEdit->OnChange.AddHandler(this, &MMultiParameterEditor::OnInfoEdited);
    CreateLabeledControl(info, MultiEditorText("Group"), fGroupEdit);
    auto* checks = new MLayoutTop(info);
    // The checkboxes write the GUI flags of the multiparameter directly through external byte
    // bindings.
    auto* size = new MCheckBox(info, "GUI.Size", MContent(MString("Big control")),
                               MCheckBoxBinding::External(reinterpret_cast<uint8_t*>(&fMultiParameter.guiSize)));
    size->SetHelp(MultiEditorHelpText("GUI.Size"));
    checks->AddControl(size);
    auto* sameRow = new MCheckBox(info, "GUI.SameRow", MContent(MString("Same row")),
                                  MCheckBoxBinding::External(reinterpret_cast<uint8_t*>(&fMultiParameter.guiSameRow)));
    sameRow->SetHelp(MultiEditorHelpText("GUI.SameRow"));
    checks->AddControl(sameRow);
    auto* infoButton =
        new MButton(info, "Info", MContent(MultiEditorText("Edit information about the multiparameter")));
    infoButton->OnButtonClick.AddHandler(this, &MMultiParameterEditor::OnInfoClick);
    (new MLayoutTop(info))->AddControl(infoButton);
}

// Builds the bank page: interpolate checkbox, bank count, tool buttons, optional auto-gain and a
// scroller holding every bank column.
void MMultiParameterEditor::BuildBankPage(int32_t editorMode)
{
    fBankPanel->SetLayoutRatio({100, 100});
    // Bound to a spare flag at first; RefreshParameters rebinds it to the selected target's
    // interpolate flag, and a change tells the target list to refresh its ranges.
    fInterpolate = new MCheckBox(fBankPanel, "Interpolate", MContent(MultiEditorText("Interpolate values")),
                                 MCheckBoxBinding::External(&fSpareInterpolate));
    fInterpolate->SetHelp(MultiEditorHelpText("Interpolate"));
    fInterpolate->OnChange.AddHandler(fTargets.get(), &MTargetListPanel::OnRangeSettingChanged);
    (new MLayoutTop(fBankPanel))->AddControl(fInterpolate);
    (new MLayoutTop(fBankPanel))->AddControl(new MSpacer(fBankPanel, "InterpolateGap", {8, 8}));

    auto* banks = new MPanel(fBankPanel, "Banks", true);
    banks->SetCaption(MultiEditorText("Bank control"), 2);
    banks->SetHelp(MultiEditorDocumentation("F_MultiParameter_BanksControl"));
    banks->SetMinimalClientSize({0, 150});
    fBankPanel->SetClientControl(banks);
    new MLayoutGrid(banks, 2, 0);
    // Bank count is limited to 2 through kColumns on the control itself.
    auto* count = new MValueInt(MValueBinding<int32_t>::Variable(fBankCount), 2, kColumns);
    count->SetFormat(MString("{0}"));
    fBankCountControl = static_cast<MControlValue*>(CreateValueControl(
        banks, editorMode, MultiEditorText("Number of banks"), MString("Banks"), count, MControlValue::kOwnsValue));
    fBankCountControl->SetHelp(MultiEditorHelpText("Banks"));
    fBankCountControl->OnChange.AddHandler(this, &MMultiParameterEditor::OnBankCountChanged);

    auto* tools = new MLayoutTop(banks);
    struct Tool {
        const char* id;
        const char* caption;
        int32_t icon;
        int32_t direction;
        void (MMultiParameterEditor::*handler)(MOnClickParams*);
    };
    // Direction is stored on each button and read back by OnSortBanksClick: 0 sorts up, 1 sorts
    // down; the reverse button's 0 is not read.
    const Tool toolButtons[] = {
        {"SortUp", "Sort banks (up)", 26, 0, &MMultiParameterEditor::OnSortBanksClick},
        {"SortDown", "Sort banks (down)", 26, 1, &MMultiParameterEditor::OnSortBanksClick},
        {"Reverse", "Reverse", 26, 0, &MMultiParameterEditor::OnReverseBanksClick},
    };
    for (const Tool& tool : toolButtons) {
        auto* button = new MButton(banks, tool.id, MContent(MultiEditorText(tool.caption), tool.icon));
        button->SetHelp(MultiEditorHelpText(tool.id));
        button->SetAttachmentValue(kBankKey, tool.direction);
        button->OnButtonClick.AddHandler(this, tool.handler);
        tools->AddControl(button);
    }
    // The check leaves the gain as it is: a factor of 1 adds 0 dB.
    double unchanged = 1.0;
    // The auto-gain button is created only when the plug-in accepts an output gain.
    if (fPlugin.ApplyOutputGain(&unchanged)) {
        fAutoGainButton = new MButton(banks, "Auto-gain", MContent(MultiEditorText("Auto-gain"), 125));
        fAutoGainButton->SetHelp(MultiEditorDocumentation("F_MultiParameter_BanksAutoGain"));
        fAutoGainButton->OnButtonClick.AddHandler(this, &MMultiParameterEditor::OnAutoGainClick);
        tools->AddControl(fAutoGainButton);
    }
    (new MLayoutTop(banks))->AddControl(new MSpacer(banks, "BanksGap", {8, 8}));

    fBankScroller = new MScroller(banks, "Scroller", 1, 0);
    banks->SetClientControl(fBankScroller);
    MContainer& row = *fBankScroller->GetContainer();
    auto* columns = new MLayoutHorizontal(&row);
    // A column is built for every possible bank up front; ShowMode only toggles their visibility
    // by bank count.
    for (int32_t bank = 0; bank < kColumns; ++bank)
        columns->AddControl(BuildBankColumn(row, bank));
}

// Builds one bank column: a numbered header, the four bank buttons and an empty panel that
// SyncBankValueRows fills with one value button per target.
MContainer* MMultiParameterEditor::BuildBankColumn(MContainer& row, int32_t bank)
{
    const MString number = MString::FromInteger(bank + 1);
    auto* column = new MContainer(&row, number);
    // Column, header, buttons and value panel pointers are stored per bank for later visibility,
    // highlighting and row rebuilding.
    fBankColumns[bank] = column;
    auto* layout = new MLayoutVertical(column);
    layout->SetSpace(1);
    auto* header = new MColorBox(column, number, MContent(number));
    header->SetFont(1);
    // Header colour is fixed black; UpdateBankHeaders varies only its opacity to mark the banks
    // near the current value.
    header->explicitColor = MColor(0, 0, 0, 255);
    header->SetLayoutRatio({100, 0});
    layout->AddControl(header);
    fBankHeaders[bank] = header;
    // Handler order must match kMultiEditorBankButtons: load, save, random, menu.
    void (MMultiParameterEditor::*handlers[4])(MOnClickParams*) = {
        &MMultiParameterEditor::OnLoadBankClick, &MMultiParameterEditor::OnSaveBankClick,
        &MMultiParameterEditor::OnRandomBankClick, &MMultiParameterEditor::OnBankMenuClick};
    for (int32_t which = 0; which < 4; ++which) {
        const MultiEditorBankButton& kind = kMultiEditorBankButtons[which];
        auto* button = new MButton(column, kind.id, MContent(MString(), kind.icon));
        button->SetLayoutRatio({100, 0});
        // Each button carries its bank index, which BankOf reads back when it is clicked.
        button->SetAttachmentValue(kBankKey, bank);
        // Only the random button (index 2) takes its help from documentation; the others use the
        // built-in help table.
        const MString help = which == 2 ? MultiEditorDocumentation("F_MultiParameter_BanksRandom")
                                        : MultiEditorHelpText(kind.id);
        button->SetHelp(help);
        // The menu button gets a minimal width of 24.
        if (which == 3)
            button->SetMinimalClientSize({24, 0});
        button->OnButtonClick.AddHandler(this, handlers[which]);
        layout->AddControl(button);
        fBankButtons[bank][which] = button;
    }
    layout->AddControl(new MSpacer(column, "values", {4, 4}));
    auto* values = new MContainer(column, "values");
    layout->AddControl(values);
    fBankValuePanels[bank] = values;
    return column;
}

// --- Refreshing -------------------------------------------------------------------------------

// A bank value aimed at another target's bank in place: a refresh with the
// same rows keeps its buttons.
class MMultiParameterEditor::BankValue : public MValuePercentsF {
public:
    using MValuePercentsF::MValuePercentsF;
    // Points the value at another float without rebuilding the button, so a refresh with the same
    // row count keeps every button and its measured size.
    void Reaim(float& variable) { fVariable = &variable; }
};

// Holds the targets lock throughout, since rows, bank pointers and the selected target are all
// read from the shared target list.
void MMultiParameterEditor::RefreshParameters()
{
    MLockGuard guard(fMultiParameter.targets.GetLock());
    auto& targets = fMultiParameter.targets;
    SyncBankValueRows();
    // A reload shows the columns of its new mode once, in RefreshMode.
    if (!fReloading) {
        RefreshShownBankColumns();
        LayOutBankColumns();
    }
    fTargets->Refresh();
    // The interpolate checkbox is rebound to the newly selected target each refresh, so it always
    // edits that row's flag.
    MMultiParameterParameter& selected = targets[fTargets->GetSelectedTarget()];
    fInterpolate->SetCheckedRef(MCheckBoxBinding::External(reinterpret_cast<uint8_t*>(&selected.interpolate)));
    // During a reload the panel refresh is left to RefreshMode's final window refresh.
    if (!fReloading)
        fParametersPanel->Refresh();
    // Headers are updated even during a reload, since they depend only on value and bank count.
    UpdateBankHeaders();
}

// Makes each bank column hold exactly one value button per target, each bound to that target's
// bank entry, and marks every column stale so its text is re-measured when shown.
void MMultiParameterEditor::SyncBankValueRows()
{
    auto& targets = fMultiParameter.targets;
    // A negative count is treated as zero rows, which clears every column.
    const size_t rows = size_t(std::max(targets.GetCount(), 0));
    for (int32_t bank = 0; bank < kColumns; ++bank) {
        std::vector<BankValueSlot>& column = fBankValues[bank];
        fBankColumnStale[bank] = true;
        // Same row count: the buttons stay and only their values are re-aimed, since target
        // objects may have been replaced.
        if (column.size() == rows) {
            for (size_t row = 0; row < rows; ++row)
                column[row].value->Reaim(targets[int32_t(row)].banks[bank]);
            continue;
        }
        // Another row count: the column is built anew; its buttons are
        // measured when the column is shown.
        column.clear();
        MContainer* panel = fBankValuePanels[bank];
        panel->DeleteChildren(0);
        auto* layout = new MLayoutVertical(panel);
        for (size_t row = 0; row < rows; ++row) {
            // Each value is a 0 to 1 fraction whose text comes from GetBankValueText; the tag
            // giving it row and bank is owned by the value.
            auto* value = new BankValue(MValueBinding<float>::Variable(targets[int32_t(row)].banks[bank]), 0, 1);
            value->SetConverter(&MMultiParameterEditor::GetBankValueText,
                                new ValueConvertorPresetTag(*this, int32_t(row), bank), MStorable::OwnedTarget);
            auto* button = new MValueButton(panel, MString::FromInteger(bank), value, MControlValue::kOwnsValue);
            // Automatic sizing is switched off so layout does not re-measure the button on every
            // text change; RefreshBankColumn measures it on demand.
            button->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
            // A vertical ratio of 0 keeps buttons at their minimal height instead of stretching to
            // fill the column.
            button->SetLayoutRatio({button->GetLayoutRatio().x, 0});
            layout->AddControl(button);
            column.push_back({button, value, MString()});
        }
        // The rebuilt column needs a fresh layout pass in LayOutBankColumns.
        fBankLayoutChanged = true;
    }
}

// Refreshes only columns that are stale and visible while the bank page is shown; hidden ones stay
// stale until ShowMode reveals them.
void MMultiParameterEditor::RefreshShownBankColumns()
{
    if (!fBankPanel->IsVisible())
        return;
    for (int32_t bank = 0; bank < kColumns; ++bank)
        if (fBankColumnStale[bank] && fBankColumns[bank]->IsVisible())
            RefreshBankColumn(bank);
}

// Updates each value button's text and re-measures only buttons whose text changed or which were
// never measured, so columns with stable text cost no layout.
void MMultiParameterEditor::RefreshBankColumn(int32_t bank)
{
    for (BankValueSlot& slot : fBankValues[bank]) {
        MControlValue& button = *slot.button;
        button.Actualise();
        const MString shown = button.GetContentRef()->GetText();
        // An empty measured string means never measured, so a button is re-measured at least once
        // even when its text matches.
        if (shown == slot.measured && !slot.measured.IsEmpty())
            continue;
        // Measured as a new button is: its own text decides, then the size
        // stays fixed.
        button.SetFlag(MControlFlag::AutoDetectMinimalSize, true);
        // Sizing is switched on only for this measurement, then off again, fixing the size until
        // the text changes.
        button.ComputeMinimalSizes();
        button.SetFlag(MControlFlag::AutoDetectMinimalSize, false);
        button.SetLayoutRatio({button.GetLayoutRatio().x, 0});
        slot.measured = shown;
        fBankLayoutChanged = true;
    }
    fBankColumnStale[bank] = false;
}

// Runs the single scroller layout pass for any pending column change and clears the pending flag,
// except during a reload, which keeps it for its own end.
void MMultiParameterEditor::LayOutBankColumns()
{
    // A window not laid out yet measures everything when it is shown; a
    // reload lays out the whole window at its end.
    if (fBankLayoutChanged && !fReloading && HasFlag(MControlFlag::LaidOut) && fBankPanel->IsVisible())
        fBankScroller->Actualise();
    if (!fReloading)
        fBankLayoutChanged = false;
}

// Re-reads the mode and bank count from the multiparameter, shows the matching page and columns,
// then refreshes the whole window.
void MMultiParameterEditor::RefreshMode()
{
    NormalizeBankCount(fMultiParameter);
    fBankCount = EditorBankCount(fMultiParameter);
    ShowMode(fMultiParameter.mode, fBankCount);
    UpdateBankHeaders();
    Refresh();
}

// Shows the page for a mode without changing the stored mode; ResetState and GenerateDocCallback
// use it to show a page other than the stored one.
void MMultiParameterEditor::ShowMode(uint32_t mode, int32_t bankCount)
{
    fModeTab = static_cast<int32_t>(std::min<uint32_t>(mode, MultiParameterBanks));
    fModeTabs->Select(fModeTab, false);
    // Switch and trigger modes use the switch time; the other modes use the speed, so exactly one
    // of the two controls is enabled.
    const bool switching = mode == MultiParameterSwitch || mode == MultiParameterTrigger;
    fSwitchTimeControl->SetEnabled(switching);
    fSpeedControl->SetEnabled(!switching);
    fBankCountControl->Actualise();
    // Every mode from Banks upward shows the bank page.
    const bool banks = mode >= MultiParameterBanks;
    MContainer* page = banks ? fBankPanel : fNormalPanel;
    MContainer* other = banks ? fNormalPanel : fBankPanel;
    // The page is switched only when the wanted page is hidden or the other one is visible, so a
    // repeated call causes no layout.
    if (!page->IsVisible() || other->IsVisible()) {
        fPageSwitch->SetActiveControl(page, false);
        fBankLayoutChanged = true;
    }
    if (page != fBankPanel)
        return;
    // Column bank is visible exactly when bank is below bankCount; for example with 4 banks
    // columns 0 to 3 show and the rest are hidden.
    for (int32_t bank = 0; bank < kColumns; ++bank)
        if (fBankColumns[bank]->IsVisible() != (bank < bankCount)) {
            fBankColumns[bank]->SetVisible(bank < bankCount);
            fBankLayoutChanged = true;
        }
    RefreshShownBankColumns();
    LayOutBankColumns();
}

// Lights the header of the bank just below the current value and the one above it, splitting 255
// opacity by the fraction between them. Example with 4 banks and value 0.5: position is 1.5, k is
// 1, a is floor(0.5 * 255 + 0.5) = 128, so header 1 gets 127 and header 2 gets 128.
void MMultiParameterEditor::UpdateBankHeaders()
{
    if (!fMultiParameter.IsBanks())
        return;
    const int32_t banks = EditorBankCount(fMultiParameter);
    const double position = (banks - 1) * std::clamp(fMultiParameter.GetValue(), 0.0, 1.0);
    // At value 1 the position equals banks - 1, so k is capped there and a is 0, giving the last
    // header full opacity.
    const int32_t k = std::min(static_cast<int32_t>(position), banks - 1);
    const int32_t a = static_cast<int32_t>(std::floor((position - k) * 255 + 0.5));
    for (int32_t bank = 0; bank < banks; ++bank) {
        const int32_t opacity = bank == k ? 255 - a : bank == k + 1 ? a : 0;
        MColorBox* header = fBankHeaders[bank];
        // Only headers whose opacity changes are redrawn.
        if (header->opacity != opacity) {
            header->opacity = static_cast<uint8_t>(opacity);
            header->Invalidate();
        }
    }
}

// Applies pending slot records to the targets before the value controls read them, then actualises
// the rest of the window.
void MMultiParameterEditor::Actualise()
{
    fMultiParameter.targets.ApplySlotRecords();
    fTargets->ActualiseValueControls();
    fSwitchTimeControl->Actualise();
    fSpeedControl->Actualise();
    MWindow::Actualise();
}

void MMultiParameterEditor::ResetState()
{
    MWindow::ResetState();
    // After a state reset the normal page is shown.
    ShowMode(MultiParameterNormal, fBankCount);
}

// Temporarily shows the bank page with four columns so their documentation can be generated, then
// restores the stored mode on both the normal and the exception path, keeping the depth counter
// balanced.
void MMultiParameterEditor::GenerateDocCallback(MDocumentationContext* context)
{
    ShowMode(MultiParameterBanks, 4);
    ++context->depth;
    try {
        ShowWindowDocumentation(fBankPanel, context, MString("#"), -1);
    } catch (...) {
        --context->depth;
        RefreshMode();
        throw;
    }
    --context->depth;
    RefreshMode();
}

// --- The target list ---------------------------------------------------------------------------

MAudioPlugin& MMultiParameterEditor::GetPlugin()
{
    // The plug-in the target list uses to name and bind parameters.
    return fPlugin;
}

MLock& MMultiParameterEditor::GetTargetLock()
{
    // Same lock the editor's own refreshes and edits take on the targets.
    return fMultiParameter.targets.GetLock();
}

int32_t MMultiParameterEditor::GetTargetCount()
{
    return fMultiParameter.targets.GetCount();
}

MModulationTarget& MMultiParameterEditor::GetTarget(int32_t row)
{
    return fMultiParameter.targets[row];
}

// Creates a target whose banks all start at 0.5 with interpolation on, binds it to the plug-in
// parameter and inserts it at the row, returning what the shared insert helper returns.
int32_t MMultiParameterEditor::InsertTarget(int32_t row, int32_t parameterIndex)
{
    auto target = std::make_unique<MMultiParameterParameter>();
    std::fill(std::begin(target->banks), std::end(target->banks), 0.5f);
    target->interpolate = true;
    target->BindParameter(parameterIndex, fPlugin);
    return ::InsertTarget(fMultiParameter, row, std::move(target));
}

void MMultiParameterEditor::DeleteTarget(int32_t row)
{
    ::DeleteTarget(fMultiParameter, row);
}

// Rebinds an existing row to another plug-in parameter without touching its bank values.
void MMultiParameterEditor::SetTargetParameter(int32_t row, int32_t parameterIndex)
{
    fMultiParameter.targets[row].BindParameter(parameterIndex, fPlugin);
}

void MMultiParameterEditor::SendTargetAutomation(int32_t row, int32_t which)
{
    SendTargetValueAutomation(fMultiParameter, row, which);
}

// Sets the multiparameter's enabled switch and returns its previous state, so a caller can put it
// back afterwards.
bool MMultiParameterEditor::SetDriving(bool on)
{
    MPluginParameterInfo& enabled = fMultiParameter.enabledRecord;
    const bool was = enabled.onOff.value != 0;
    enabled.onOff.value = on ? 1 : 0;
    return was;
}

// --- Handlers ------------------------------------------------------------------------------------

void MMultiParameterEditor::OnModeSelected(MOnNotifyParams*)
{
    {
        MLockGuard guard(fMultiParameter.targets.GetLock());
        // The tab index is clamped to 0 through 3 and stored under the targets lock.
        fMultiParameter.mode = static_cast<uint32_t>(std::clamp(fModeTab, 0, 3));
    }
    RefreshMode();
}

void MMultiParameterEditor::OnInfoEdited(MOnNotifyParams*)
{
    MLockGuard guard(fMultiParameter.targets.GetLock());
    fMultiParameter.name = fNameEdit->GetText();
    fMultiParameter.group = fGroupEdit->GetText();
}

void MMultiParameterEditor::OnSetDefaultClick(MOnClickParams*)
{
    // The current value becomes the default that a right-click on the multiparameter's control
    // restores.
    fMultiParameter.valueRecord.defaultValue = fMultiParameter.GetValue();
}

void MMultiParameterEditor::OnInfoClick(MOnClickParams*)
{
    MString caption = MultiEditorText("Specify multiparameter information");
    // The dialog is non-blocking; keeping it in fInfoDialog keeps it alive, and opening another
    // replaces the previous one.
    std::unique_ptr<MEditTextDialog> dialog(MEditTextDialog::EditMultiLineTextNonBlocking(
        MContent(), fMultiParameter.thirdText, true, nullptr, caption, nullptr, this,
        &MMultiParameterEditor::OnInfoEntered));
    fInfoDialog = std::move(dialog);
}

void MMultiParameterEditor::OnInfoEntered(MOnStringParams* params)
{
    // A null result leaves the text as it was; otherwise the entered text replaces it.
    if (params)
        fMultiParameter.thirdText = params->text;
}

void MMultiParameterEditor::OnBankCountChanged(MOnNotifyParams*)
{
    // The count is clamped to 2 through kColumns again before it is applied, then the page is
    // redrawn for the new count.
    fMultiParameter.SetBankCount(std::clamp(fBankCount, 2, static_cast<int32_t>(kColumns)));
    RefreshMode();
}

// Returns the bank stored on the clicked button, or -1 when there is no sender or no stored bank.
int32_t MMultiParameterEditor::BankOf(MOnClickParams* params)
{
    auto* control = params ? static_cast<MControl*>(params->sender) : nullptr;
    return control ? static_cast<int32_t>(control->GetAttachmentValue(kBankKey, -1)) : -1;
}

void MMultiParameterEditor::OnLoadBankClick(MOnClickParams* params)
{
    // Sets every target to this bank's values, then moves the header highlight.
    SelectBank(fMultiParameter, BankOf(params));
    UpdateBankHeaders();
}

void MMultiParameterEditor::OnSaveBankClick(MOnClickParams* params)
{
    const int32_t bank = BankOf(params);
    // Clicks on banks outside the current count are ignored.
    if (bank < 0 || bank >= EditorBankCount(fMultiParameter))
        return;
    // Stores every target's current parameter value into this bank; the refresh then shows the new
    // values.
    CaptureBank(fMultiParameter, bank);
    RefreshParameters();
    Refresh();
}

// Fills one bank with random values: all plug-in settings and the multiparameter are saved to XML,
// the plug-in is randomised, that bank takes the randomised target values, and then everything
// else is restored so only the bank changes.
void MMultiParameterEditor::OnRandomBankClick(MOnClickParams* params)
{
    const int32_t bank = BankOf(params);
    if (bank < 0 || bank >= EditorBankCount(fMultiParameter))
        return;
    // A stored fRandomModifiers of zero or more overrides the keys held at click time.
    const int32_t modifiers = fRandomModifiers >= 0 ? fRandomModifiers : GetKeyModifiers();
    // Raised while settings are stored and restored, and lowered again after the block on both the
    // normal and the exception path.
    fPlugin.fSkipModulationResetOnLoad = 1;
    try {
        MXMLItem everything;
        everything.name = "Settings";
        MXMLItem multi;
        multi.name = "MultiParameter";
        XMLStoreContext writeAll{1, &everything};
        fPlugin.StoreSettings(writeAll);
        XMLStoreContext writeMulti{1, &multi};
        fMultiParameter.Store(writeMulti);
        fPlugin.RandomizeByModifiers(static_cast<uint8_t>(modifiers));
        // The randomiser leaves this multiparameter's own settings alone.
        XMLStoreContext readMulti{0, &multi};
        // Reloading the saved multiparameter undoes any change the randomiser made to it before
        // the bank is captured.
        fMultiParameter.Store(readMulti);
        CaptureBank(fMultiParameter, bank);
        // The multiparameter's XML is stored again with the new bank, so the final reload below
        // keeps it.
        multi.Clear();
        fMultiParameter.Store(writeMulti);
        // Every other setting returns; the multiparameter keeps its new bank.
        XMLStoreContext readAll{0, &everything};
        fPlugin.StoreSettings(readAll);
        fMultiParameter.Store(readMulti);
    } catch (MException&) {
        // The plug-in keeps what it had; the bank is still selected.
    }
    fPlugin.fSkipModulationResetOnLoad = 0;
    // Selecting the bank applies its values to the parameters whether or not the randomisation
    // finished.
    SelectBank(fMultiParameter, bank);
    RefreshParameters();
    Refresh();
}

void MMultiParameterEditor::OnBankMenuClick(MOnClickParams* params)
{
    const int32_t bank = BankOf(params);
    if (bank < 0 || bank >= EditorBankCount(fMultiParameter))
        return;
    // The bank to move is remembered for OnMoveToBankChosen, which runs after the menu closes.
    fProcessMenuBank = bank;
    // The old menu is destroyed before the new one is created, so only one menu is alive at a
    // time.
    fProcessMenu.reset();
    fProcessMenu = std::make_unique<MMenu>(nullptr, MString("PresetProcessMenu"));
    for (int32_t i = 0; i < EditorBankCount(fMultiParameter); ++i) {
        // Item ids are the target bank indices; the source bank's own item is disabled.
        auto* item = new MMenuItem(MultiEditorText("Move to bank ") + MString::FromInteger(i + 1), 26, i);
        item->SetEnabled(i != bank);
        fProcessMenu->AddItem(item);
    }
    fProcessMenu->OnClose.AddHandler(this, &MMultiParameterEditor::OnMoveToBankChosen);
    fProcessMenu->ShowModalNonBlocking(this);
}

void MMultiParameterEditor::OnMoveToBankChosen(MOnNotifyParams*)
{
    // Runs when the menu closes; ids outside 0 to 99 are ignored, as is a move the helper rejects.
    if (!fProcessMenu)
        return;
    const int64_t chosen = fProcessMenu->GetChosenId();
    if (chosen < 0 || chosen > 99)
        return;
    if (!MoveBank(fMultiParameter, fProcessMenuBank, static_cast<int32_t>(chosen)))
        return;
    UpdateBankHeaders();
    Refresh();
}

void MMultiParameterEditor::OnSortBanksClick(MOnClickParams* params)
{
    auto* control = params ? static_cast<MControl*>(params->sender) : nullptr;
    // Sorting is descending only when the sender carries direction 1; a missing sender sorts
    // ascending.
    const bool descending = control && control->GetAttachmentValue(kBankKey, 0) == 1;
    // Banks are sorted by the values of the target selected in the list.
    SortBanks(fMultiParameter, fTargets->GetSelectedTarget(), descending);
    // The value stays: the bank now at its position applies.
    fMultiParameter.SyncToControls(fMultiParameter.GetValue());
    RefreshParameters();
    Refresh();
}

void MMultiParameterEditor::OnReverseBanksClick(MOnClickParams*)
{
    ReverseBanks(fMultiParameter);
    // Reversing reorders the banks, so the parameters are re-applied at the unchanged value from
    // their new order.
    fMultiParameter.SyncToControls(fMultiParameter.GetValue());
    RefreshParameters();
    Refresh();
}

// Measures the best output gain for every bank in turn and captures it into that bank, with a
// progress bar and a wait cursor for the whole run.
void MMultiParameterEditor::OnAutoGainClick(MOnClickParams*)
{
    constexpr int32_t kSteps = 40;           // a bank plays 40 x 100 ms
    constexpr int32_t kStepMilliseconds = 100;
    MPluginUserInterface& ui = MGetPluginUserInterface();
    const int32_t banks = EditorBankCount(fMultiParameter);
    // Live waiting is used only when the plug-in has input channels; otherwise each bank is
    // computed at once with no sleeps.
    const bool live = fPlugin.fInputChannelNames.GetCount() > 0;
    // The live measurement runs from here to the end, whatever ends it.
    struct Measuring {
        MAudioPlugin& plugin;
        uint8_t before;
        explicit Measuring(MAudioPlugin& measured) : plugin(measured), before(measured.fOutputGainMeasurementRequested)
        {
            plugin.fOutputGainMeasurementRequested = 1;
            plugin.InitProcessing();
        }
        ~Measuring()
        {
            plugin.fOutputGainMeasurementRequested = before;
            plugin.InitProcessing();
        }
    };
    {
        MPluginWaitCursor cursor;
        Measuring measuring(fPlugin);
        const std::unique_ptr<MPluginProgress> progress = ui.OpenProgress(
            fPlugin, MString("Computing optimal output gain using AGC"), 0, static_cast<double>(kSteps) * banks);
        int32_t step = 0;
        for (int32_t bank = 0; bank < banks; ++bank) {
            // Each bank is applied first so the measured gain belongs to it, then the result is
            // captured back into that bank.
            SelectBank(fMultiParameter, bank);
            if (live) {
                for (int32_t i = 0; i < kSteps; ++i) {
                    progress->SetProgress(++step);
                    ui.Sleep(kStepMilliseconds);
                }
            }
            // With the measurement running and inputs present this takes the
            // live gain; without inputs it measures offline.
            fPlugin.ComputeOptimalOutputGain();
            CaptureBank(fMultiParameter, bank);
        }
    }
    // Refreshing after the cursor, progress and measurement are gone shows the captured values.
    RefreshParameters();
    Refresh();
}

// Reloads the whole window after a preset load; fReloading suppresses the intermediate layouts so
// only RefreshMode's final refresh lays out.
void MMultiParameterEditor::OnPresetLoaded(MOnNotifyParams*)
{
    struct Reloading {
        bool& flag;
        // The guard clears fReloading when the function ends, including on an exception.
        ~Reloading() { flag = false; }
    } reloading{fReloading};
    fReloading = true;
    RefreshParameters();
    // The edits are set from the loaded values, not left with their old text.
    fNameEdit->SetText(fMultiParameter.name);
    fGroupEdit->SetText(fMultiParameter.group);
    // Its window refresh is the one layout for everything above.
    RefreshMode();
    // The final window refresh has laid out everything, so a pending bank layout change is
    // dropped.
    fBankLayoutChanged = false;
}

// Converter for bank value buttons: empty input formats the stored bank fraction as the
// parameter's display text, while other input is parsed, clamped to 0 to 1, stored into the bank
// and echoed back as output.
void MMultiParameterEditor::GetBankValueText(MString& output, MStorable& value, const MString& input)
{
    auto* tag = static_cast<ValueConvertorPresetTag*>(value.GetConverterTarget());
    MMultiParameter& multi = tag->editor->fMultiParameter;
    // A tag whose row is past the current target count leaves the output as it is.
    if (tag->row < 0 || tag->row >= multi.targets.GetCount())
        return;
    MMultiParameterParameter& target = multi.targets[tag->row];
    MAudioPlugin& plugin = tag->editor->fPlugin;
    if (input.IsEmpty()) {
        output = plugin.GetParameterValueNameFrom01(target.parameterIndex, target.banks[tag->bank]);
        return;
    }
    const double parsed = plugin.ParseParameterValueName(target.parameterIndex, input);
    // For example a parsed value of 1.3 is stored as 1.
    target.banks[tag->bank] = static_cast<float>(std::clamp(parsed, 0.0, 1.0));
    output = input;
}

MMultiParameterEditor* MGetMultiParameterEditor(MSubEditorWindow* window)
{
    // Returns null for any window that is not a multiparameter sub-editor window.
    auto* multi = dynamic_cast<MultiEditorSubWindow*>(window);
    return multi ? &multi->GetEditor() : nullptr;
}

void MInstallMultiParameterEditor() noexcept
{
    // The factory is a function-local static, created on the first call; every call installs it.
    static MultiEditorFactory factory;
    factory.Install();
}
