#pragma once
// MIDI controller assignments: a controller assignment maps one MIDI
// controller (or channel pressure, pitch bend or note velocity) on one
// channel onto one parameter through a range; a note controller maps notes
// onto a parameter by pitch, as an on/off gate or as a toggle. (The preset
// trigger that steps through presets stays with the bridge.) The processing
// functions run on the audio thread inside the plug-in's processing lock
// after the MIDI processor tree has seen the event. They allocate nothing
// and set parameters as host automation does, so the only lock is the
// short one of the editor's refresh queue.

#include "core/MList.h"
#include "core/MString.h"
#include "dsp/MPresetIdentity.h"
#include "values/MControllerAssignmentSource.h"
#include "values/MPluginParameterInfo.h"

#include <cstdint>

class MAudioPlugin;
class MStringList;
struct XMLStoreContext;

// Controller numbers beyond the 128 control changes.
enum MControllerSource : int32_t {
    ControllerChannelPressure = 128,
    ControllerPitchBend = 129,
    ControllerNoteVelocity = 130,  // every note event
    ControllerNoteOnVelocity = 131, // note-ons only
};

// MNoteControllerMode's names, by index.
enum MNoteControllerModeIndex : uint32_t {
    NoteControllerLinear = 0,
    NoteControllerLogarithmic = 1,
    NoteControllerOnOff = 2,
    NoteControllerOnOffAllOctaves = 3,
    NoteControllerSwitch = 4,
    NoteControllerSwitchAllOctaves = 5,
};

struct MControllerAssignment {
    // Declares the records ("Enabled", "Value", "MaxValue", "Range",
    // "Invert") and resets the fields.
    MControllerAssignment();
    MControllerAssignment(const MControllerAssignment&) = delete;
    MControllerAssignment& operator=(const MControllerAssignment&) = delete;

    // Reading looks the parameter up by its name in the plug-in (when one
    // is given).
    void Store(XMLStoreContext& context, MAudioPlugin* plugin);
    // "Enabled" is switched by the GUI while the audio thread reads it.
    bool IsEnabled() const { return LoadEnabledByte(enabledRecord.onOff.value) != 0; }
    void SetEnabled(bool on) { StoreEnabledByte(enabledRecord.onOff.value, on ? 1 : 0); }
    // Value, MaxValue, Range and Invert through the range mode.
    double Map(double controllerValue) const;

    MPluginParameterInfo enabledRecord;
    int32_t parameterIndex = 0;
    MString parameterName;
    MPluginParameterInfo valueRecord;
    MPluginParameterInfo maxValueRecord;
    MPluginParameterInfo rangeRecord;
    uint32_t fullRange = 2;
    MPluginParameterInfo invertRecord;
    int32_t channel = 0;    // 0 = any, else 1 .. 16
    int32_t controller = 1; // MControllerSource beyond 127
};

struct MNoteController {
    // Declares the records ("Enabled", "Value", "MaxValue") and resets.
    MNoteController();
    MNoteController(const MNoteController&) = delete;
    MNoteController& operator=(const MNoteController&) = delete;

    void Store(XMLStoreContext& context, MAudioPlugin* plugin);
    bool IsEnabled() const { return LoadEnabledByte(enabledRecord.onOff.value) != 0; }
    // The parameter value of a Linear or Logarithmic controller for a note
    // bent by bend semitones.
    double NoteValue(int32_t note, double bend) const;

    MPluginParameterInfo enabledRecord;
    MPluginParameterInfo valueRecord;
    MPluginParameterInfo maxValueRecord;
    int32_t parameterIndex = 0;
    MString parameterName;
    uint32_t mode = NoteControllerLogarithmic;
    int32_t channel = 0; // 0 = any
    int32_t note = 48;
};

using MControllerAssignmentList = MList<MControllerAssignment, MItemType::Owned>;
using MNoteControllerList = MList<MNoteController, MItemType::Owned>;

// Everything the plug-in keeps of its MIDI controller assignments.
class MMIDIControllers : public MControllerAssignmentSource {
public:
    explicit MMIDIControllers(MAudioPlugin& plugin);
    MMIDIControllers(const MMIDIControllers&) = delete;
    MMIDIControllers& operator=(const MMIDIControllers&) = delete;

    // Makes the assignment and note-controller lists (counts clamped to
    // 0 .. 1024); set-up code only.
    void Create(int32_t assignmentCount, int32_t noteControllerCount);

    // The attributes and sub-items on the plug-in's settings element;
    // fromPreset tells a read from a preset, which leaves the assignments
    // alone while DoNotLoadFromPresets is on.
    void Store(XMLStoreContext& context, bool fromPreset);

    // --- Audio thread ----------------------------------------------------------
    // channel 1 .. 16, controller as MControllerSource, value 0 .. 1.
    void ProcessControllerAssignments(int32_t channel, int32_t controller, double value);
    // A note event: the velocity assignments (130 every note, 131 note-ons)
    // and the note controllers; bend is the current pitch bend in
    // semitones.
    void ProcessNote(int32_t channel, int32_t note, double velocity, bool on, double bend);
    // After a pitch bend: the pitch-following note controllers again while
    // a note is held.
    void ProcessPitchBend(int32_t channel, double bend);

    // --- Main thread -------------------------------------------------------------
    // Attaches a controller to a parameter name; throws "Sorry, all
    // controllers are already in use." when none is free. Returns the
    // assignment's index, or -1 without assignments.
    int32_t AttachMIDIController(const MString& parameterName);
    // The default assignments of the multiparameters (not enabled).
    void SetDefaultMultiParameterAssignments(const MStringList& multiParameterNames);
    // Looks every parameter index up again from its stored name.
    void UpdateParameterIndices();

    // The controller lists of the MIDI settings window.
    int32_t GetAssignmentCount(int32_t kind) override;
    uint8_t* GetEnabledByte(int32_t kind, int32_t index) override;
    MString GetParameterName(int32_t kind, int32_t index) override;

    MControllerAssignmentList assignments;
    MNoteControllerList noteControllers;
    bool controllersEnabled = true;
    bool noteControllersEnabled = false;
    bool doNotLoadFromPresets = false;
    MPresetIdentity presets;

    // Note bookkeeping of the note controllers.
    int32_t heldNotes = 0;
    int32_t lastNote = 60;

private:
    void SetParameter(int32_t index, double value);
    void NoteControllers(int32_t channel, int32_t note, bool on, double bend);

    MAudioPlugin* fPlugin;
};

// Two-way store of a list as sub-items prefix + (first + i): an enabled
// record is written, the sub-item of a disabled one removed; reading
// disables a record without its sub-item.
void StoreControllerList(XMLStoreContext& context, MControllerAssignmentList& list, const MString& prefix,
                         int32_t firstNumber, MAudioPlugin* plugin);
void StoreNoteControllerList(XMLStoreContext& context, MNoteControllerList& list, const MString& prefix,
                             int32_t firstNumber, MAudioPlugin* plugin);
