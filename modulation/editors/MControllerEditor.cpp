/*
 * Builds and runs the MIDI settings window over the modulation engine's controller set and a few
 * plug-in fields. It has up to three tabs: controllers, note controllers, and preset switching
 * with program change. The value objects owned by the tab controls are re-pointed at the selected
 * slot's fields by Actualise, so one set of controls edits whichever slot the list selects.
 * Learning flags let incoming MIDI controller and note events overwrite the selected slot's
 * channel and number. The window keeps its own presets of these settings, stored through the
 * controller set's Store, and copies the current preset back into the controller set when presets
 * change and when the window is destroyed.
 */
#include "modulation/editors/MControllerEditor.h"

#include "core/MException.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/dialogs/MDialogSupport.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "modulation/MMIDIControllers.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MParameterSelector.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "values/MGUIEnumerations.h"
#include "values/MModulationEnumerations.h"
#include "values/MValueEnum.h"
#include "values/MValueList.h"
#include "values/MValueUnits.h"

#include <algorithm>
#include <cstdio>

// Named, not anonymous: the window's Rebindings record holds these types.
namespace controller_editor_detail {

// Value objects the window points at another slot's field when the
// selection changes: the value then reads and writes that field directly.
template <class Base>
class MControllerEditorIndexValue : public Base {
public:
    using Base::Base;
    void PointAt(int32_t* index)
    {
        // Clamp runs after the pointer moves, so it acts on the newly selected slot's field and
        // not on the previous one.
        this->fIndex = index;
        this->Clamp();
    }
};

template <class Base>
class MControllerEditorNumberValue : public Base {
public:
    using Base::Base;
    // Only the variable pointer moves; the range given at construction stays the same for every
    // slot.
    void PointAt(typename Base::ValueType* variable) { this->fVariable = variable; }
};

// A slot's normalised position of its target parameter (0 to 1), shown and
// typed in the parameter's own units.
class MControllerEditorRangeValue : public MValueDouble {
public:
    // Starts bound to the record's value and reads the parameter index through a pointer. A later
    // change of the slot's parameter therefore shows in formatting and parsing without
    // re-pointing.
    MControllerEditorRangeValue(MAudioEffectPluginToAudioPluginAdapter& plugin, MPluginParameterInfo& record,
                                int32_t& parameterIndex)
        : MValueDouble(MValueBinding<double>::Variable(record.value), 0.0, 1.0), fPlugin(plugin), fRecord(&record),
          fParameterIndex(&parameterIndex)
    {
    }
    void PointAt(MPluginParameterInfo& record, int32_t& parameterIndex)
    {
        // All three pointers move together, so reads, writes and the units used for text all
        // follow the newly selected slot.
        fRecord = &record;
        fVariable = &record.value;
        fParameterIndex = &parameterIndex;
    }
    MString FormatValue() override
    {
        // A negative index, or one at or past the plug-in's parameter count, falls back to plain
        // number formatting of the 0..1 position.
        if (*fParameterIndex < 0 || *fParameterIndex >= fPlugin.GetParameterCount())
            return MValueDouble::FormatValue();
        return fPlugin.GetParameterValueNameFrom01(*fParameterIndex, *fVariable);
    }
    bool ParseText(const MString& text) override
    {
        // The same bounds test as FormatValue; outside it the text is parsed as a plain number.
        if (*fParameterIndex < 0 || *fParameterIndex >= fPlugin.GetParameterCount())
            return MValueDouble::ParseText(text);
        const double parsed = fPlugin.ParseParameterValueName(*fParameterIndex, text);
        // The parser may answer anything: NaN and positions outside the
        // range become the nearest end.
        const double position = parsed >= 0.0 ? std::min(parsed, 1.0) : 0.0;
        // Compared before writing. For example, a parsed 1.4 becomes position 1.0, so a record
        // already at 1.0 reports no change even though both fields are written again.
        const bool changed = position != *fVariable;
        // Writes through fRecord and sets both value and secondaryValue to the clamped position.
        fRecord->value = position;
        fRecord->secondaryValue = position;
        return changed;
    }

private:
    MAudioEffectPluginToAudioPluginAdapter& fPlugin;
    MPluginParameterInfo* fRecord;
    int32_t* fParameterIndex;
};

using MControllerEditorChannelValue = MControllerEditorIndexValue<MValueList<const char*, const char* const*, int>>;
using MControllerEditorSourceValue = MControllerEditorIndexValue<MValueList<MString, const MStringList&, int>>;
using MControllerEditorRangeModeValue = MControllerEditorIndexValue<MValueEnum<MRangeMode>>;
using MControllerEditorNoteModeValue = MControllerEditorIndexValue<MValueEnum<MNoteControllerMode>>;
using MControllerEditorNoteValue = MControllerEditorNumberValue<MValueMIDINote>;
using MControllerEditorDepthValue = MControllerEditorNumberValue<MValuePercents>;

// A documentation key that is loaded through ControllerEditorDocumentation, not shown as dialog
// text.
const char* const kControllerEditorRangeModeHelp = "F_RangeMode";

// Passes UI captions and help texts through MDialogText before they are shown.
MString ControllerEditorText(const char* text)
{
    return MDialogText(text);
}

const char* const kControllerEditorLearnHelp = "<name>Learn</name> enables or disables MIDI learn.";
const char* const kControllerEditorParameterHelp =
    "<name>Parameter button</name> lets you choose the parameter being controlled. The set contains all "
    "automatable parameters.";
const char* const kControllerEditorChannelHelp = "<name>Channel</name> defines controller MIDI channel.";
const char* const kControllerEditorControllerHelp = "<name>Controller</name> defines source controller.";

// Looks the key up through MModule::LoadDocumentation with a null first argument.
MString ControllerEditorDocumentation(const char* key)
{
    return MModule::LoadDocumentation(nullptr, key);
}

// Describes one value control to make: its control id, its caption, the value object that the
// control owns once it is made, and its help.
struct MControllerEditorValueRow {
    const char* id;
    const char* caption;
    MValue* value;
    // A documentation key ("F_...") or a help text.
    const char* help;
};

// The value controls of the editor mode's kind: knobs carry their caption,
// sliders and value buttons get a label.
void AddControllerEditorValueRows(MControl* values, int32_t mode, const MControllerEditorValueRow* rows,
                                  int32_t count, MPointerList<MControl>& made)
{
    for (int32_t i = 0; i < count; ++i) {
        const MControllerEditorValueRow& row = rows[i];
        // Mode 1 makes a control that carries its own caption; any other mode makes a labelled
        // control. Both take ownership of the value through kOwnsValue.
        MControl* control = mode == 1 ? CreateValueControl(values, 1, ControllerEditorText(row.caption), row.id,
                                                           row.value, MControlValue::kOwnsValue)
                                      : CreateLabeledValueControl(values, mode, ControllerEditorText(row.caption),
                                                                  row.id, row.value, MControlValue::kOwnsValue);
        // When a control cannot be made, the values of this row and of every later row are deleted
        // before throwing, because no control owns them yet. Values of earlier rows already belong
        // to their controls.
        if (!control) {
            for (int32_t j = i; j < count; ++j)
                delete rows[j].value;
            MThrow("The value control could not be made.");
        }
        // Help starting with "F_" is a documentation key, so "F_RangeMode_Value" is loaded from
        // the module. A text such as "<name>Min value</name>..." is shown as dialog text. With an
        // empty help string the first test fails, and help[1] is never read.
        const bool documented = row.help[0] == 'F' && row.help[1] == '_';
        control->SetHelp(documented ? ControllerEditorDocumentation(row.help) : ControllerEditorText(row.help));
        made.Add(control);
    }
}

// A tab's slot list on the left of its page, its empty names filled from
// the parameter indices, and the "Parameter" button above the controls.
template <class List, class Slots>
List* AddControllerEditorSlotList(MAudioEffectPluginToAudioPluginAdapter& plugin, MControllerAssignmentSource* source,
                                  Slots& slots, MPanel* page, const char* id, MButton*& parameterButton)
{
    // The list takes its items from the controller set as source, shows a check per item and is at
    // least 250 wide.
    auto* list = new List(page, id);
    list->SetMinimalClientSize({250, 0});
    list->SetListFlag(MListFlag::ItemChecks, true);
    list->SetSource(source);
    (new MLayoutLeft(page))->AddControl(list);
    // A slot without a stored name takes its parameter's ID, so the list and the Parameter button
    // have a name to show.
    for (auto* slot : slots) {
        if (slot->parameterName.IsEmpty())
            slot->parameterName = plugin.GetParameterID(slot->parameterIndex);
    }
    // Handed back through the reference argument so that the caller can attach its click handler.
    parameterButton = new MButton(page, "Parameter", MContent());
    parameterButton->SetHelp(ControllerEditorText(kControllerEditorParameterHelp));
    (new MLayoutTop(page))->AddControl(parameterButton);
    return list;
}

// Channel switcher of a tab's MIDI panel.
MSwitcher* AddControllerEditorChannel(MControl* midi, MValue* value)
{
    // The switcher owns the value, and it is placed in the MIDI panel with a "Channel" label.
    auto* channel = new MSwitcher(midi, "Channel", value, MControlValue::kOwnsValue);
    channel->SetHelp(ControllerEditorText(kControllerEditorChannelHelp));
    CreateLabeledControl(midi, ControllerEditorText("Channel"), channel);
    return channel;
}

// The parameter selector for a slot; false when the user cancelled.
template <class Slot>
bool ChooseControllerEditorParameter(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* window, Slot* slot)
{
    // A null slot, as when the list has no slots, counts as cancelled.
    if (!slot)
        return false;
    // The selector starts at the slot's current parameter. A negative answer means cancelled and
    // leaves the slot unchanged.
    const int32_t chosen = LetUserSelectParameter(plugin, window, slot->parameterIndex);
    if (chosen < 0)
        return false;
    slot->parameterIndex = chosen;
    // The name is refreshed along with the index, so the list and the button show the new
    // parameter after Actualise.
    slot->parameterName = plugin.GetParameterID(chosen);
    return true;
}

} // namespace controller_editor_detail

using namespace controller_editor_detail;

// The value objects the window re-points; each is owned by its control.
struct MControllerEditor::Rebindings {
    // Each pointer stays null until its tab is built. The Controllers tab fills channel through
    // invert and the Notes tab fills noteChannel through noteMaxValue. Actualise touches them only
    // when the matching list yields a slot.
    MControllerEditorChannelValue* channel = nullptr;
    MControllerEditorSourceValue* controller = nullptr;
    MControllerEditorRangeValue* value = nullptr;
    MControllerEditorRangeValue* maxValue = nullptr;
    MControllerEditorDepthValue* depth = nullptr;
    MControllerEditorRangeModeValue* rangeMode = nullptr;
    // The invert control is the checkbox itself, which Actualise re-binds with SetCheckedRef
    // instead of a value object.
    MCheckBox* invert = nullptr;
    MControllerEditorChannelValue* noteChannel = nullptr;
    MControllerEditorNoteValue* note = nullptr;
    MControllerEditorNoteModeValue* noteMode = nullptr;
    MControllerEditorRangeValue* noteMinValue = nullptr;
    MControllerEditorRangeValue* noteMaxValue = nullptr;
    // Switchers shown again after learning.
    MPointerList<MControl> learnt;
};

// Seventeen names, "All" followed by 1 to 16, shown by every channel switcher of the window.
const char* const MControllerEditor::kChannelNames[kChannelCount] = {
    "All", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};

// Built once, on the first call. Entries 0 to 127 match controller numbers, and the four specials
// follow at 128 to 131. For example, number 7 finds "Global 007 Volume", while number 40 has no
// entry and gets "040".
const MStringList& MControllerEditor::GetControllerNames()
{
    static const MStringList names = [] {
        struct Named {
            int32_t number;
            const char* name;
        };
        static const Named kNamed[] = {
            {0, "Global 000 Bank select"}, {1, "Global 001 Modulation wheel"}, {2, "Global 002 Breath controller"},
            {3, "Global 003"}, {4, "Global 004 Foot controller"}, {5, "Global 005 Glide time"},
            {6, "Global 006 Data entry"}, {7, "Global 007 Volume"}, {8, "Global 008 Balance"}, {9, "Global 009"},
            {10, "Global 010 Panorama"}, {11, "Global 011 Expression"}, {12, "Global 012 Effect 1"},
            {13, "Global 013 Effect 2"}, {14, "User 014"}, {15, "User 015"}, {16, "User 016 Knob 1"},
            {17, "User 017 Knob 2"}, {18, "User 018 Knob 3"}, {19, "User 019 Knob 4"}, {20, "User 020 Knob 5"},
            {21, "User 021 Knob 6"}, {22, "User 022 Ctrl 1"}, {23, "User 023 Ctrl 2"}, {24, "User 024 Ctrl 3"},
            {25, "User 025 Ctrl 4"}, {26, "User 026 Ctrl 5"}, {27, "User 027 Ctrl 6"}, {28, "User 028 Ctrl 7"},
            {29, "User 029 Ctrl 8"}, {30, "User 030 Ctrl 9"}, {31, "User 031 Ctrl 10"},
            {64, "Pedals 064 Sustain"}, {65, "Pedals 065 Portamento"}, {66, "Pedals 066 Sostenuto"},
            {67, "Pedals 067 Soft pedal"}, {68, "Pedals 068 Legato"}, {69, "Pedals 069 Hold 2"},
            {70, "Synth 070 Sound variation"}, {71, "Synth 071 Resonance"}, {72, "Synth 072 Release time"},
            {73, "Synth 073 Attack time"}, {74, "Synth 074 Cut-off"}, {75, "Synth 075 Control 1"},
            {76, "Synth 076 Control 2"}, {77, "Synth 077 Control 3"}, {78, "Synth 078 Control 4"},
            {79, "Synth 079 Control 5"}, {80, "Synth 080 Tone 1"}, {81, "Synth 081 Tone 2"},
            {82, "Synth 082 Tone 3"}, {83, "Synth 083 Tone 4"}, {91, "Effects 091 Reverb"},
            {92, "Effects 092 Tremolo"}, {93, "Effects 093 Chorus"}, {94, "Effects 094 Detune"},
            {95, "Effects 095 Phaser"}, {120, "Action 120 All sound off"}, {121, "Action 121 All controllers off"},
            {122, "Action 122 Local control"}, {123, "Action 123 All notes off"}, {124, "Action 124 off"},
            {125, "Action 125 on"}, {126, "Action 126 Mono on"}, {127, "Action 127 Poly on"},
        };
        MStringList list;
        // A linear search through the table for each of the 128 numbers, done only when the list
        // is first built.
        for (int32_t i = 0; i < 128; ++i) {
            const Named* named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                              [i](const Named& n) { return n.number == i; });
            if (named != std::end(kNamed)) {
                list.Add(MString(named->name));
            } else {
                char digits[8];
                // %03d pads to three digits, so 9 gives "009". The returned length is 3 for every
                // number below 128 and fits the 8-byte buffer.
                const int length = std::snprintf(digits, sizeof digits, "%03d", int(i));
                list.Add(MString::From8Bit(digits, length));
            }
        }
        // Only the specials pass through dialog text; named controllers are added as written.
        for (const char* special : {"Special Aftertouch", "Special Pitch-bend", "Special Velocity (on & off)",
                                    "Special Velocity (on)"})
            list.Add(ControllerEditorText(special));
        return list;
    }();
    return names;
}

// slot picks the starting controller slot, clamped to the last one, and learn turns controller
// learning on for it. Both are ignored when slot is negative or there are no controller slots.
MControllerEditor::MControllerEditor(MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t slot, bool learn)
    : MWindow(nullptr, "MIDI_Settings", ControllerEditorText("MIDI settings"), 1), fPlugin(plugin),
      fRebindings(new Rebindings)
{
    // fControllers stays null when the engine is not the concrete implementation. Then neither the
    // controllers tab nor the notes tab is built, and preset loading and storing do nothing.
    if (auto* engine = dynamic_cast<MModulationEngineImpl*>(plugin.GetModulationEngine()))
        fControllers = engine->controllers.get();
    SetHelp(ControllerEditorText(
        "<name>MIDI settings window</name> lets you configure, how the plugin reacts to various MIDI messages. You "
        "can use MIDI controllers, MIDI notes and you can also configure a controller to switch between presets, "
        "which is especially useful for realtime performances."));
    SetFlag(MControlFlag::SaveSubControlState, false);
    SetMinimalClientSize({600, 0});
    // The window listens to the plug-in's MIDI events from construction on; the learning flags
    // decide whether an event changes anything.
    plugin.MIDIControllerEvent.AddHandler(this, &MControllerEditor::OnControllerLearned);
    plugin.MIDINoteEvent.AddHandler(this, &MControllerEditor::OnNoteLearned);

    // The presets are stored under the preset name base followed by "Controllers". When that base
    // is empty, the plug-in name is used instead.
    const MString& base = plugin.fPresetNameBase.IsEmpty() ? plugin.fPluginName : plugin.fPresetNameBase;
    fPresets.Initialize(this, base + MString("Controllers"), this);
    // The presets bar starts on the current preset that the controller set remembers.
    if (fControllers) {
        fPresets.GetCurrentPreset().id = fControllers->presets.current.id;
        fPresets.GetCurrentPreset().name = fControllers->presets.current.name;
    }
    fPresets.GetChangeEvent().AddHandler(this, &MControllerEditor::OnPresetsChanged);
    fCopyCurrentPreset.AddHandler(this, &MControllerEditor::CopyCurrentPreset);
    fPresets.CreatePresetsButton(this, 0, true);
    fPresets.CreateCopyPasteButtons(this);

    CreateOkCancelButtons(fButtons, this, false);
    fTabs = new MContainerWithTabSet(this, "ControllerTypes");
    SetClientControl(fTabs);
    fTabs->GetTabSet()->SetFont(MStdFont::EnumFromName("large1"));

    // Zero slots, or a missing controller set, skip the matching tab, and later code sees null
    // lists.
    const int32_t controllerCount = fControllers ? fControllers->assignments.GetCount() : 0;
    const int32_t noteCount = fControllers ? fControllers->noteControllers.GetCount() : 0;
    if (controllerCount > 0)
        BuildControllersTab();
    if (noteCount > 0)
        BuildNotesTab();
    if (plugin.fPreviousNextPresetControllerOffered)
        BuildPresetSwitchTab();
    // Selection happens before Actualise, so the first binding already points at the requested
    // slot. For example, slot 5 with three slots selects slot 2.
    if (controllerCount > 0 && slot >= 0) {
        fControllerList->SetSelected(std::min(slot, controllerCount - 1), false);
        if (learn)
            controllerLearning = true;
    }
    Actualise();
}

MControllerEditor::~MControllerEditor()
{
    // Destroying the window copies its current preset into the controller set at once; the posted
    // copy from OnPresetsChanged would come too late.
    CopyCurrentPreset(nullptr);
    delete fRebindings;
}

void MControllerEditor::OnPresetsChanged(MOnNotifyParams*)
{
    // The copy is posted to the global event processor rather than made here, so it runs later
    // from the event queue and not inside the change notification.
    fCopyCurrentPreset.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

void MControllerEditor::CopyCurrentPreset(MOnNotifyParams*)
{
    // The plug-in stores the MIDI settings' current preset with its state.
    if (!fControllers)
        return;
    fControllers->presets.current.id = fPresets.GetCurrentPreset().id;
    fControllers->presets.current.name = fPresets.GetCurrentPreset().name;
}

// The Learn caption button refers to the given flag, so toggling it writes the editor's learning
// member directly.
MPanel* MControllerEditor::AddMIDIPanel(MControl* parent, bool* learning)
{
    auto* midi = new MPanel(parent, "MIDI");
    midi->SetCaption(ControllerEditorText("MIDI"), MCaptionType::Small);
    (new MLayoutTop(parent))->AddControl(midi);
    auto* learn = new MCaptionButton("Learn", MContent(ControllerEditorText("Learn")), true,
                                     MBoundBool::Referring(learning));
    learn->SetHelp(ControllerEditorText(kControllerEditorLearnHelp));
    midi->AddCaptionButton(learn);
    new MLayoutGrid(midi, 4, 1);
    return midi;
}

void MControllerEditor::BuildControllersTab()
{
    Rebindings& r = *fRebindings;
    // Slot 0 gives the controls their first binding, and Actualise then moves them to the selected
    // slot. This tab is built only when there is at least one assignment.
    MControllerAssignment& first = *fControllers->assignments[0];
    auto* page = new MPanel(fTabs->GetPageContainer(), "Controllers");
    page->SetCaption(MString(), MCaptionType::Normal);
    page->SetHelp(ControllerEditorText("<name>Controllers panel</name> contains settings of MIDI controllers."));
    fTabs->AddTab(MContent(ControllerEditorText("Controllers")), page);

    // The Enable caption button reads and writes controllersEnabled directly; UpdateEnableButtons
    // refreshes it from there.
    fEnableButtons[0] = new MCaptionButtonEnable(MBoundBool::Referring(&fControllers->controllersEnabled), page, 0,
                                                 MContent(ControllerEditorText("Enable"), MStdIcon::EnumFromName("enable")));
    fEnableButtons[0]->SetName("Enable");
    page->AddCaptionButton(fEnableButtons[0]);
    auto* doNotLoad = new MCaptionButton("DoNotLoadFromPresets", MContent(MString("Do not load from presets")), true,
                                         MBoundBool::Referring(&fControllers->doNotLoadFromPresets));
    doNotLoad->SetHelp(ControllerEditorText(
        "<name>Do not load from presets button</name> disables loading the controllers from presets. This may get "
        "handy if you configure specific MIDI controllers with target parameters and you want to browse the presets "
        "without need to configure them every time. Note that some presets may rely on specific controllers though. "
        "For example, if a preset requires a velocity controller to provide velocity-dependent response, this "
        "option will avoid loading it, so the preset won't be complete."));
    page->AddCaptionButton(doNotLoad);

    fControllerList = AddControllerEditorSlotList<MControllerListBox>(fPlugin, fControllers, fControllers->assignments,
                                                                       page, "Controllers", fControllerParameter);
    fControllerList->OnSelectionChange.AddHandler(this, &MControllerEditor::OnListSelectionChanged);
    // Double-clicking a slot opens the parameter selector, the same as the Parameter button.
    fControllerList->OnDoubleClick.AddHandler(this, &MControllerEditor::OnControllerParameterClick);
    fControllerParameter->OnClick.AddHandler(this, &MControllerEditor::OnControllerParameterClick);

    MPanel* midi = AddMIDIPanel(page, &controllerLearning);
    r.channel = new MControllerEditorChannelValue(MValueBinding<int32_t>::Variable(first.channel), kChannelNames,
                                                  kChannelCount);
    MSwitcher* channel = AddControllerEditorChannel(midi, r.channel);
    r.controller = new MControllerEditorSourceValue(MValueBinding<int32_t>::Variable(first.controller),
                                                    GetControllerNames(), kControllerNameCount);
    auto* controller = new MSwitcher(midi, "Controller", r.controller, MControlValue::kOwnsValue);
    controller->SetHelp(ControllerEditorText(kControllerEditorControllerHelp));
    CreateLabeledControl(midi, ControllerEditorText("Controller"), controller);
    // Listed in learnt so that Actualise refreshes them after learning writes a new channel or
    // number into the slot.
    r.learnt.Add(channel);
    r.learnt.Add(controller);

    auto* values = new MPanel(page, "Values");
    values->SetCaption(ControllerEditorText("Values"), MCaptionType::Small);
    (new MLayoutTop(page))->AddControl(values);
    // In editor mode 1 the values panel gets one layout grid for the three value controls and
    // another for the switcher and checkbox after them. Other modes rely on labelled controls.
    const int32_t mode = MWindows::GetEditorMode();
    if (mode == 1)
        new MLayoutGrid(values, 6, 1);
    // Value and max value share the slot's parameterIndex, so both show and parse text in the
    // target parameter's units.
    r.value = new MControllerEditorRangeValue(fPlugin, first.valueRecord, first.parameterIndex);
    r.maxValue = new MControllerEditorRangeValue(fPlugin, first.maxValueRecord, first.parameterIndex);
    // Depth edits the range record's value as a percentage between 0 and 1.
    r.depth = new MControllerEditorDepthValue(MValueBinding<double>::Variable(first.rangeRecord.value), 0.0, 1.0);
    const MControllerEditorValueRow rows[] = {
        {"Value", "Value", r.value, "F_RangeMode_Value"},
        {"MaxValue", "Max value", r.maxValue, "F_RangeMode_MaxValue"},
        {"Depth", "Depth", r.depth, "F_RangeMode_Depth"},
    };
    AddControllerEditorValueRows(values, mode, rows, 3, fValueControls);
    if (mode == 1)
        new MLayoutGrid(values, 2, 1);
    r.rangeMode = new MControllerEditorRangeModeValue(
        MValueBinding<int32_t>::Variable(reinterpret_cast<int32_t&>(first.fullRange)));
    auto* rangeMode = new MSwitcher(values, "Range mode", r.rangeMode, MControlValue::kOwnsValue);
    rangeMode->SetHelp(ControllerEditorDocumentation(kControllerEditorRangeModeHelp));
    CreateLabeledControl(values, ControllerEditorText("Range mode"), rangeMode);
    fValueControls.Add(rangeMode);

    // The checkbox edits the invert record's on/off value directly, and Actualise later re-binds
    // it to the selected slot.
    r.invert = new MCheckBox(values, "Invert", MContent(ControllerEditorText("Invert")),
                             MCheckBoxBinding::External(&first.invertRecord.onOff.value));
    r.invert->SetHelp(ControllerEditorText(
        "<name>Invert</name> checkbox inverts the controller shape, so minimum becomes maximum etc."));
    (new MLayoutTop(values))->AddControl(r.invert);
    // Added to fValueControls so that Actualise refreshes it together with the value controls.
    fValueControls.Add(r.invert);
}

void MControllerEditor::BuildNotesTab()
{
    Rebindings& r = *fRebindings;
    // As with controllers, slot 0 gives the first binding. This tab is built only when there is at
    // least one note controller.
    MNoteController& first = *fControllers->noteControllers[0];
    auto* page = new MPanel(fTabs->GetPageContainer(), "Notes");
    page->SetCaption(MString(), MCaptionType::Normal);
    page->SetHelp(ControllerEditorText("<name>Notes panel</name> contains settings of MIDI note controllers, thus if "
                                       "you want to control parameters using MIDI keys."));
    fTabs->AddTab(MContent(ControllerEditorText("Notes")), page);
    fEnableButtons[1] = new MCaptionButtonEnable(MBoundBool::Referring(&fControllers->noteControllersEnabled), page,
                                                 0, MContent(ControllerEditorText("Enable"), MStdIcon::EnumFromName("enable")));
    fEnableButtons[1]->SetName("Enable");
    page->AddCaptionButton(fEnableButtons[1]);

    fNoteList = AddControllerEditorSlotList<MNoteControllerListBox>(fPlugin, fControllers, fControllers->noteControllers,
                                                                     page, "NoteControllers", fNoteParameter);
    fNoteList->OnSelectionChange.AddHandler(this, &MControllerEditor::OnListSelectionChanged);
    // Only the Parameter button opens the selector here; no double-click handler is added to this
    // list.
    fNoteParameter->OnClick.AddHandler(this, &MControllerEditor::OnNoteParameterClick);

    MPanel* midi = AddMIDIPanel(page, &noteLearning);
    r.noteChannel = new MControllerEditorChannelValue(MValueBinding<int32_t>::Variable(first.channel), kChannelNames,
                                                      kChannelCount);
    MSwitcher* channel = AddControllerEditorChannel(midi, r.noteChannel);
    // The learned or chosen note is edited within 0 to 127.
    r.note = new MControllerEditorNoteValue(MValueBinding<int>::Variable(first.note), 0, 127);
    auto* note = new MSwitcher(midi, "Note", r.note, MControlValue::kOwnsValue);
    note->SetHelp(ControllerEditorText("<name>Note</name> defines controller's target MIDI note. It is used only in "
                                       "On/off mode."));
    CreateLabeledControl(midi, ControllerEditorText("Note"), note);
    r.learnt.Add(channel);
    r.learnt.Add(note);

    auto* values = new MPanel(page, "Values");
    values->SetCaption(ControllerEditorText("Values"), MCaptionType::Small);
    (new MLayoutTop(page))->AddControl(values);
    r.noteMode = new MControllerEditorNoteModeValue(
        MValueBinding<int32_t>::Variable(reinterpret_cast<int32_t&>(first.mode)));
    auto* modeSwitcher = new MSwitcher(values, "Mode", r.noteMode, MControlValue::kOwnsValue);
    modeSwitcher->SetHelp(ControllerEditorText(
        "<name>Mode</name> controls how the controller works. <value>Logarithmic</value> scale is useful for "
        "oscillator frequencies, however may not be useful for general parameters. <value>On/off</value> modes "
        "react only to single notes and can be used for triggers. <value>Switch</value> modes are similar, but only "
        "recognize when a note is pressed. In all octaves mode it doesn't matter which octave is used. So this is "
        "useful, when you for example want use any note C to switch something on and off."));
    CreateLabeledControl(values, ControllerEditorText("Mode"), modeSwitcher);
    fValueControls.Add(modeSwitcher);
    // In editor mode 1 the min and max controls share a layout grid; other modes use labelled
    // controls.
    const int32_t mode = MWindows::GetEditorMode();
    if (mode == 1)
        new MLayoutGrid(values, 4, 1);
    // Both values read the slot's parameterIndex, so they show the target parameter's units.
    r.noteMinValue = new MControllerEditorRangeValue(fPlugin, first.valueRecord, first.parameterIndex);
    r.noteMaxValue = new MControllerEditorRangeValue(fPlugin, first.maxValueRecord, first.parameterIndex);
    const MControllerEditorValueRow rows[] = {
        {"MinValue", "Min value", r.noteMinValue,
         "<name>Min value</name> defines minimum value for the target parameter."},
        {"MaxValue", "Max value", r.noteMaxValue,
         "<name>Max value</name> defines maximum value for the target parameter."},
    };
    AddControllerEditorValueRows(values, mode, rows, 2, fValueControls);
}

void MControllerEditor::BuildPresetSwitchTab()
{
    // Built only when the plug-in offers previous/next preset control. Its controls edit plug-in
    // fields, not slots, so nothing here is re-pointed by Actualise.
    auto* container = new MContainer(fTabs->GetPageContainer(), "PresetSwitch");
    fTabs->AddTab(MContent(ControllerEditorText("Preset switch")), container);
    fPresetSwitchTrigger = new MPanel(container, "PresetSwitchTrigger");
    fPresetSwitchTrigger->SetCaption(ControllerEditorText("Preset switch trigger"), MCaptionType::Normal);
    fPresetSwitchTrigger->SetHelp(ControllerEditorText(
        "<name>Preset switch trigger panel</name> lets you select a MIDI controller, which will switch presets. It "
        "provides the same action as clicking the arrows next to the main preset button. When the controller value "
        "gets below 33%, previous preset is loaded. When the controller value gets above 66%, next preset is "
        "loaded."));
    (new MLayoutTop(container))->AddControl(fPresetSwitchTrigger);
    // The Enable button is bound to the plug-in's byte-sized flag through ReferringByte.
    fEnableButtons[2] =
        new MCaptionButtonEnable(MBoundBool::ReferringByte(&fPlugin.fPreviousNextPresetEnabled),
                                 fPresetSwitchTrigger, 0,
                                 MContent(ControllerEditorText("Enable"), MStdIcon::EnumFromName("enable")));
    fEnableButtons[2]->SetName("Enable");
    fPresetSwitchTrigger->AddCaptionButton(fEnableButtons[2]);
    auto* learn = new MCaptionButton("Learn", MContent(ControllerEditorText("Learn")), true,
                                     MBoundBool::Referring(&presetSwitchLearning));
    learn->SetHelp(ControllerEditorText(kControllerEditorLearnHelp));
    fPresetSwitchTrigger->AddCaptionButton(learn);
    // These values stay bound to the plug-in's own fields and are not kept in Rebindings. Their
    // controls still join learnt so that learning refreshes them.
    MSwitcher* channel = AddControllerEditorChannel(
        fPresetSwitchTrigger, new MValueList<const char*, const char* const*, int>(
                                  MValueBinding<int32_t>::Variable(fPlugin.fPreviousNextPresetChannel), kChannelNames,
                                  kChannelCount));
    auto* controller = new MSwitcher(fPresetSwitchTrigger, "Controller",
                                     new MValueList<MString, const MStringList&, int>(
                                         MValueBinding<int32_t>::Variable(fPlugin.fPreviousNextPresetController),
                                         GetControllerNames(), kControllerNameCount),
                                     MControlValue::kOwnsValue);
    controller->SetHelp(ControllerEditorText(kControllerEditorControllerHelp));
    CreateLabeledControl(fPresetSwitchTrigger, ControllerEditorText("Controller"), controller);
    fRebindings->learnt.Add(channel);
    fRebindings->learnt.Add(controller);

    auto* program = new MPanel(container, "ProgramChange");
    program->SetCaption(ControllerEditorText("Program change in presets"), MCaptionType::Normal);
    program->SetHelp(ControllerEditorText(
        "<name>Program change in presets panel</name> enables the MIDI program change processing. If disabled, the "
        "plugin follows program change messages by changing A-H presets. The obvious disadvantage is that this way "
        "there are just 8 programs. By enabling this feature the plugin stops selecting A-H presets and rather "
        "loads different presets from specified preset folder, including all subfolders. The default folder called "
        "Programs means that to use it, you simply need to create a preset folder called Programs and put the "
        "presets into it. Note that the order matters of course."));
    (new MLayoutTop(container))->AddControl(program);
    fEnableButtons[3] =
        new MCaptionButtonEnable(MBoundBool::ReferringByte(&fPlugin.fProgramChangeEnabled), program,
                                 0, MContent(ControllerEditorText("Enable"), MStdIcon::EnumFromName("enable")));
    fEnableButtons[3]->SetName("Enable");
    program->AddCaptionButton(fEnableButtons[3]);
    // The edit starts with the current folder, and OnFolderChanged writes each change back to the
    // plug-in.
    fFolder = new MEdit(program, "Folder", fPlugin.fProgramFolder, false);
    fFolder->SetHelp(ControllerEditorText("<name>Folder</name> controls the preset folder from which the presets for "
                                          "program-change MIDI messages are taken."));
    CreateLabeledControl(program, ControllerEditorText("Folder"), fFolder);
    fFolder->OnChange.AddHandler(this, &MControllerEditor::OnFolderChanged);
}

// The list's current index is clamped into the slot range, so an index of -1 yields slot 0 and one
// past the end yields the last slot.
MControllerAssignment* MControllerEditor::GetSelectedController() const
{
    if (!fControllerList || !fControllers || fControllers->assignments.GetCount() == 0)
        return nullptr;
    const int32_t index =
        std::clamp(fControllerList->GetCurrentIndex(), int32_t(0), fControllers->assignments.GetCount() - 1);
    return fControllers->assignments[index];
}

MNoteController* MControllerEditor::GetSelectedNote() const
{
    if (!fNoteList || !fControllers || fControllers->noteControllers.GetCount() == 0)
        return nullptr;
    const int32_t index =
        std::clamp(fNoteList->GetCurrentIndex(), int32_t(0), fControllers->noteControllers.GetCount() - 1);
    return fControllers->noteControllers[index];
}

// Re-points each rebinding at the selected slots first, then refreshes the value and learnt
// controls so they read the new fields, then the enable buttons. Refreshing before re-pointing
// would show the previous slot. Bindings of a tab that was not built are skipped, because its
// selection getter returns null.
void MControllerEditor::Actualise()
{
    Rebindings& r = *fRebindings;
    if (MControllerAssignment* slot = GetSelectedController()) {
        fControllerParameter->SetContent(MContent(slot->parameterName));
        r.channel->PointAt(&slot->channel);
        r.controller->PointAt(&slot->controller);
        r.value->PointAt(slot->valueRecord, slot->parameterIndex);
        r.maxValue->PointAt(slot->maxValueRecord, slot->parameterIndex);
        r.depth->PointAt(&slot->rangeRecord.value);
        r.rangeMode->PointAt(reinterpret_cast<int32_t*>(&slot->fullRange));
        r.invert->SetCheckedRef(MCheckBoxBinding::External(&slot->invertRecord.onOff.value));
    }
    if (MNoteController* slot = GetSelectedNote()) {
        fNoteParameter->SetContent(MContent(slot->parameterName));
        r.noteChannel->PointAt(&slot->channel);
        r.note->PointAt(&slot->note);
        r.noteMode->PointAt(reinterpret_cast<int32_t*>(&slot->mode));
        r.noteMinValue->PointAt(slot->valueRecord, slot->parameterIndex);
        r.noteMaxValue->PointAt(slot->maxValueRecord, slot->parameterIndex);
    }
    for (MControl* control : fValueControls)
        control->Actualise();
    for (MControl* control : r.learnt)
        control->Actualise();
    UpdateEnableButtons();
    MWindow::Actualise();
}

void MControllerEditor::UpdateEnableButtons()
{
    // Entries for tabs that were not built stay null and are skipped.
    for (MCaptionButtonEnable* button : fEnableButtons) {
        if (button)
            button->Update();
    }
}

void MControllerEditor::PostOnClose()
{
    // Learning in a window nobody sees would keep rewriting slots.
    controllerLearning = false;
    noteLearning = false;
    presetSwitchLearning = false;
    MWindow::PostOnClose();
}

void MControllerEditor::OnControllerLearned(MMIDILearnParams* params)
{
    // The same controller message can fill both the selected controller slot and the preset switch
    // trigger when both learning flags are on. Actualise runs once afterwards.
    MEntryPoint("ControllerEditor::OnControllerLearned", [&] {
        bool learnt = false;
        if (controllerLearning) {
            if (MControllerAssignment* slot = GetSelectedController()) {
                slot->channel = params->channel;
                slot->controller = params->number;
                learnt = true;
            }
        }
        // fPresetSwitchTrigger is null when the preset-switch tab was not built, so the flag alone
        // never changes the plug-in.
        if (fPresetSwitchTrigger && presetSwitchLearning) {
            fPlugin.fPreviousNextPresetChannel = params->channel;
            fPlugin.fPreviousNextPresetController = params->number;
            learnt = true;
        }
        if (learnt)
            Actualise();
    });
}

void MControllerEditor::OnNoteLearned(MMIDILearnParams* params)
{
    MEntryPoint("ControllerEditor::OnNoteLearned", [&] {
        if (!noteLearning)
            return;
        // Nothing is learnt when the notes tab was not built, because there is no selected slot
        // then.
        if (MNoteController* slot = GetSelectedNote()) {
            slot->channel = params->channel;
            slot->note = params->number;
            Actualise();
        }
    });
}

void MControllerEditor::OnListSelectionChanged(MOnNotifyParams*)
{
    MEntryPoint("ControllerEditor::OnListSelectionChanged", [&] { Actualise(); });
}

void MControllerEditor::SelectControllerParameter()
{
    if (ChooseControllerEditorParameter(fPlugin, this, GetSelectedController()))
        Actualise();
}

void MControllerEditor::SelectNoteParameter()
{
    if (ChooseControllerEditorParameter(fPlugin, this, GetSelectedNote()))
        Actualise();
}

void MControllerEditor::OnControllerParameterClick(MOnClickParams*)
{
    MEntryPoint("ControllerEditor::OnSelectControllerParameter", [&] { SelectControllerParameter(); });
}

void MControllerEditor::OnNoteParameterClick(MOnClickParams*)
{
    MEntryPoint("ControllerEditor::OnSelectNoteParameter", [&] { SelectNoteParameter(); });
}

void MControllerEditor::OnFolderChanged(MOnNotifyParams*)
{
    // Each edit copies the whole text into the plug-in's program folder.
    if (fFolder)
        fPlugin.fProgramFolder = fFolder->GetText();
}

void MControllerEditor::StoreControllerSettings(MXMLItem& element)
{
    if (!fControllers)
        return;
    // The same Store call serves both directions: here the context's first field is 1, in
    // LoadControllerSettings it is 0.
    XMLStoreContext context{1, &element};
    fControllers->Store(context, false);
}

void MControllerEditor::LoadControllerSettings(MXMLItem& element)
{
    if (!fControllers)
        return;
    XMLStoreContext context{0, &element};
    // A preset of the MIDI settings is what the user asked for: the
    // "do not load from presets" switch guards the product's presets only.
    fControllers->Store(context, false);
    // Actualise pulls the loaded slots into the controls, and Invalidate repaints the window.
    Actualise();
    Invalidate();
}

bool MPresetOwnerTraits<MControllerEditor>::SavePreset(MControllerEditor& editor, MXMLItem& preset, int32_t index,
                                                       MControl* parent, bool silent)
{
    // When no name is accepted, nothing is stored and the save reports false.
    if (!editor.GetPresets().AskNewPresetName(preset, index, parent, silent))
        return false;
    editor.StoreControllerSettings(preset);
    return true;
}

bool MPresetOwnerTraits<MControllerEditor>::LoadPreset(MControllerEditor& editor, MXMLItem& settings, MControl*)
{
    // Loading always reports success, even without a controller set, where it changes nothing.
    editor.LoadControllerSettings(settings);
    return true;
}
