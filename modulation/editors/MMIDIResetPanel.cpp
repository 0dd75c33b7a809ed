/*
 * Builds the MIDI reset panel, which edits one MMIDIResetProcessor in place, or the same panel as
 * a window of its own when no parent is given. The constructor lays the rows out with an
 * MPageBuilder that uses the panel both as page and as page owner. The rows are four note-event
 * checks, the velocity and note ranges with the reset phase, and the channel switcher. Their grid
 * widths depend on whether the editor mode gives knobs. The Enable caption button writes
 * settings.enabled, and the panel starts open only when that flag is set.
 * CreateMIDIResetProcessorEditor is a plain factory that takes the settings first.
 */
#include "modulation/editors/MMIDIResetPanel.h"

#include "core/MString.h"
#include "dsp/MMIDIProcessor.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueList.h"
#include "values/MValueUnits.h"

namespace {

constexpr int32_t kMIDIResetWindowType = 2; // MControlType "window"

const char* const kMIDIResetChannels[] = {"All", "1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                          "9",   "10", "11", "12", "13", "14", "15", "16"};

// Makes a value of type Value bound to field and limited to low..high, with defaultValue as its
// reset value. The caller passes it straight into a row.
template <class Value, class Number>
MValue* MIDIResetValue(Number& field, Number low, Number high, Number defaultValue)
{
    auto* value = new Value(MValueBinding<Number>::Variable(field), low, high);
    value->SetDefault(defaultValue);
    return value;
}

}  // namespace

// The raw editor mode is normalised through PageEditorMode, so any value other than the known
// modes is treated as buttons.
MMIDIResetProcessorEditor::MMIDIResetProcessorEditor(MControl* parent, MMIDIResetProcessor& settings,
                                                     int32_t editorMode)
    : MPanel(parent, MString("MIDIResetEditor"), true), fSettings(&settings),
      fEditorMode(MPageBuilder::PageEditorMode(editorMode))
{
    // With no parent the panel turns itself into a top-level window under the window control type.
    // With a parent it stays an embedded panel.
    if (!parent) {
        InitAsWindow(nullptr, MString("MIDI reset settings"), 0, {0, 0}, {1, 1}, false);
        SetControlType(kMIDIResetWindowType);
    }
    // Only the minimal width changes, to 200. The minimal height stays what the panel already had.
    SetMinimalClientSize({200, GetMinimalClientSize().y});
    // The open or collapsed state of the inner controls is not saved with the panel.
    SetFlag(MControlFlag::SaveSubControlState, false);
    // The panel starts open when the enabled byte is non-zero and closed when it is zero.
    SetFlag(MControlFlag::Open, settings.enabled != 0);
    SetCaption(MPageBuilder::Text("MIDI reset - (Re)Trigger"), 1);
    SetHelp(MPageBuilder::Text(
        "<name>MIDI reset panel</name> configures MIDI reset feature, which will reset the oscillator when a MIDI "
        "note is received. This way you can make the oscillator \"in-sync\" with your playing. Note that once you "
        "enable it, the oscillator will not be in phase-sync with the host."));
    // Keeps the horizontal layout ratio and sets the vertical one to 0.
    SetLayoutRatio({GetLayoutRatio().x, 0});

    // The panel serves as both owner and page. As owner it reports its normalised editor mode,
    // drops value controls and returns no automation owner.
    MPageBuilder page(*this, *this);
    // Starts a top band for the four check boxes.
    page.Top();
    // CheckByte rows edit the byte fields of the settings directly. kUntranslated keeps the labels
    // as written.
    const MPageRow checks[] = {
        MPageRow::CheckByte("NoteOn", "Note-on", settings.noteOn)
            .With(MPageRow::kUntranslated)
            .Help("<name>Note-on</name> controls if the MIDI reset should occur when a note is pressed."),
        MPageRow::CheckByte("NoteOnOnlyFirst", "Note-on only first", settings.noteOnOnlyFirst)
            .With(MPageRow::kUntranslated)
            .Help("<name>Note-on only first</name> controls if the MIDI reset should occur when a note is pressed "
                  "only if it is the first note (thus no other note is being held)."),
        MPageRow::CheckByte("NoteOff", "Note-off", settings.noteOff)
            .With(MPageRow::kUntranslated)
            .Help("<name>Note-off</name> controls if the MIDI reset should occur when a note is released."),
        MPageRow::CheckByte("NoteOffOnlyLast", "Note-off only last", settings.noteOffOnlyLast)
            .With(MPageRow::kUntranslated)
            .Help("<name>Note-off only last</name> controls if the MIDI reset should occur when a note is released "
                  "only if it is the last note (thus no other note is being held afterwards)."),
    };
    page.Append(checks);
    // Grid(4) comes after the checks have been appended, so it shapes the velocity rows and not
    // the checks.
    page.Grid(4);

    // The Enable button is created only after the checks are laid out. It uses caption-button mode
    // 1 and binds to the enabled byte.
    fEnableButton = new MCaptionButtonEnable(MBoundBool::ReferringByte(&settings.enabled), this,
                                             1, MContent(MPageBuilder::Text("Enable"), MStdIcon::EnumFromName("enable")));
    fEnableButton->SetName(MString("Enable"));
    fEnableButton->SetHelp(MPageBuilder::Text("<name><img icon=enable> button</name> enables or disables the feature."));
    AddCaptionButton(fEnableButton);

    // Both velocities are fractions 0..1 shown as percent. The defaults 0 and 1 cover every
    // velocity.
    const MPageRow velocities[] = {
        MPageRow::CustomValue("MinVelocity", "Min velocity",
                              MIDIResetValue<MValuePercents>(settings.minVelocity, 0.0, 1.0, 0.0))
            .Help("<name>Min velocity</name> defines the minimum velocity to reset the oscillator."),
        MPageRow::CustomValue("MaxVelocity", "Max velocity",
                              MIDIResetValue<MValuePercents>(settings.maxVelocity, 0.0, 1.0, 1.0))
            .Help("<name>Max velocity</name> defines the maximum velocity to reset the oscillator."),
    };
    page.Append(velocities);
    // With knobs, a six-column grid takes the note rows. Otherwise they continue in the
    // four-column grid.
    if (page.IsKnobs())
        page.Grid(6);
    // Notes are MIDI numbers 0..127, and the defaults 0 and 127 cover every note. The reset phase
    // is 0..1 shown in degrees, with a default of 0.
    const MPageRow notes[] = {
        MPageRow::CustomValue("MinNote", "Min note", MIDIResetValue<MValueInt>(settings.minNote, 0, 127, 0))
            .Help("<name>Min note</name> defines the minimum note to reset the oscillator."),
        MPageRow::CustomValue("MaxNote", "Max note", MIDIResetValue<MValueInt>(settings.maxNote, 0, 127, 127))
            .Help("<name>Max note</name> defines the maximum note to reset the oscillator."),
        MPageRow::CustomValue("Phase", "Phase", MIDIResetValue<MValueDegreesFrom01>(settings.phase, 0.0, 1.0, 0.0))
            .Help("<name>Phase</name> defines initial oscillator phase after reset."),
    };
    page.Append(notes);
    // With knobs, the channel switcher goes into a two-column grid. Otherwise it stays in the
    // current one.
    if (page.IsKnobs())
        page.Grid(2);
    page.Append(MPageRow::Switcher("Channel", "Channel",
                                   new MValueTextArrayList(MValueBinding<int32_t>::Variable(settings.channel),
                                                           kMIDIResetChannels, 17))
                    .Help("<name>Channel</name> defines note MIDI channel to reset the oscillator."));
}

MMIDIResetProcessorEditor::~MMIDIResetProcessorEditor() = default;

// Takes the settings first and the parent second, the reverse of the constructor.
MMIDIResetProcessorEditor* CreateMIDIResetProcessorEditor(MMIDIResetProcessor& settings, MControl* parent,
                                                          int32_t editorMode)
{
    return new MMIDIResetProcessorEditor(parent, settings, editorMode);
}
