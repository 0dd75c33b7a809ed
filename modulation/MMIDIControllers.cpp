/*
 * Maps incoming MIDI onto plug-in parameters through two lists. Controller assignments turn a
 * controller value or a note's velocity into a parameter value over a curve. Note controllers set
 * a parameter from a note's pitch, or gate or toggle it by a note. Each record names its
 * parameter, and the processing paths use only the index looked up from that name, which
 * UpdateParameterIndices refreshes. Store moves both lists to and from one sub-element per enabled
 * record, and every parameter change goes through SetParameter.
 */
#include "modulation/MMIDIControllers.h"

#include "core/MException.h"
#include "core/MStringList.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationNames.h"
#include "modulation/MModulationTargets.h"
#include "modulation/MRecordStore.h"
#include "plugin/MAudioPlugin.h"
#include "values/MValueTexts.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Info = MPluginParameterInfo;

// Create clamps both list sizes to this many records.
constexpr int32_t kMaxControllerRecords = 1024;

// "ParameterName", always written; reading looks the index up (-1 when no
// parameter has the name, 0 for an empty name).
void StoreAssignedParameterName(MXMLItem& item, bool writing, MString& name, int32_t& index, MAudioPlugin* plugin)
{
    if (writing) {
        item.SetAttribute("ParameterName", name);
        return;
    }
    name = item.GetAttribute("ParameterName", MString());
    index = 0;
    // Without a plug-in, the index also stays 0.
    if (!name.IsEmpty() && plugin) {
        MString id;
        index = plugin->FindParameterIndex(name, &id);
        // When the plug-in reports an id for the found parameter, the id replaces the stored name,
        // so later lookups and writes use the id.
        if (index >= 0 && !id.IsEmpty())
            name = id;
    }
}

// Does the same lookup for names set in code. An empty name gives 0; otherwise the result is
// whatever FindParameterIndex returns, negative when nothing matched.
int32_t LookUpParameter(MAudioPlugin& plugin, MString& name)
{
    if (name.IsEmpty())
        return 0;
    MString id;
    const int32_t index = plugin.FindParameterIndex(name, &id);
    if (index >= 0 && !id.IsEmpty())
        name = id;
    return index;
}

// Channel 0 in a record means any channel.
bool MIDIChannelMatches(int32_t wanted, int32_t channel)
{
    return wanted == 0 || wanted == channel;
}

// The list rule: an enabled record is stored as its sub-item, the sub-item
// of a disabled one removed; reading disables a record without a sub-item.
template <class Record>
void StoreRecordList(XMLStoreContext& context, MList<Record, MItemType::Owned>& list, const MString& prefix,
                     int32_t firstNumber, MAudioPlugin* plugin)
{
    MXMLItem& item = *context.item;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        Record& record = *list[i];
        const MString name = prefix + MString::FromInteger(firstNumber + i);
        if (context.IsWriting()) {
            // Old sub-items go first, so a disabled record leaves none and an enabled one leaves
            // only the one added below.
            item.RemoveSubItems(name);
            if (!record.IsEnabled())
                continue;
            XMLStoreContext sub{context.mode, item.AddSubItem(name)};
            record.Store(sub, plugin);
        } else if (MXMLItem* sub = item.FindFirstSubItem(name)) {
            XMLStoreContext subContext{0, sub};
            record.Store(subContext, plugin);
        } else {
            // A record with no stored sub-item is switched off, so a list longer than the stored
            // one keeps no earlier assignments.
            record.enabledRecord.onOff.value = 0;
        }
    }
}

}  // namespace

// --- Controller assignments -------------------------------------------------------

MControllerAssignment::MControllerAssignment()
{
    // Defaults: disabled, Value 0, MaxValue 1, Range 1, not inverted.
    enabledRecord.SetBool("Enabled", "Enabled", "", false, 0);
    DeclarePercentRecord(valueRecord, "Value", 0);
    DeclarePercentRecord(maxValueRecord, "MaxValue", 1);
    DeclarePercentRecord(rangeRecord, "Range", 1);
    invertRecord.SetBool("Invert", "Invert", "", false, 0);
}

void MControllerAssignment::Store(XMLStoreContext& context, MAudioPlugin* plugin)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreRecordOnOff(item, writing, "Enabled", enabledRecord);
    StoreAssignedParameterName(item, writing, parameterName, parameterIndex, plugin);
    StoreRecordValue(item, writing, "Value", valueRecord, 0);
    StoreRecordValue(item, writing, "MaxValue", maxValueRecord, 0);
    StoreRecordValue(item, writing, "Range", rangeRecord, 1);
    StoreClampedInteger<int32_t>(item, writing, "Channel", channel, 0, 0, 16);
    // Channel is 0 .. 16 with 0 for any. Controller reaches up to ControllerNoteOnVelocity, so the
    // velocity pseudo-controllers that ProcessNote sends can be stored too.
    StoreClampedInteger<int32_t>(item, writing, "Controller", controller, 1, 0, ControllerNoteOnVelocity);
    if (writing) {
        item.SetAttribute("FullRange", static_cast<unsigned>(fullRange));
    } else {
        // A missing FullRange reads as 2, and any stored mode is clamped into RangeUpAndDown ..
        // RangeInterval.
        const int64_t mode = item.GetAttribute("FullRange", "2").ToInteger(10);
        fullRange = static_cast<uint32_t>(std::clamp<int64_t>(mode, RangeUpAndDown, RangeInterval));
    }
    StoreRecordOnOff(item, writing, "Invert", invertRecord);
}

double MControllerAssignment::Map(double controllerValue) const
{
    // The 0 .. 1 controller value becomes -1 .. 1 before the curve, so 0.75 gives 0.5.
    return ParameterCurveMap(2 * controllerValue - 1, valueRecord.value, maxValueRecord.value, rangeRecord.value,
                             fullRange, invertRecord.onOff.value != 0);
}

// --- Note controllers ----------------------------------------------------------------

MNoteController::MNoteController()
{
    enabledRecord.SetBool("Enabled", "Enabled", "", false, 0);
    DeclarePercentRecord(valueRecord, "Value", 0);
    DeclarePercentRecord(maxValueRecord, "MaxValue", 1);
}

void MNoteController::Store(XMLStoreContext& context, MAudioPlugin* plugin)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreRecordOnOff(item, writing, "Enabled", enabledRecord);
    StoreAssignedParameterName(item, writing, parameterName, parameterIndex, plugin);
    if (writing) {
        item.SetAttribute("Mode", MString(MNoteControllerMode::GetName(static_cast<int32_t>(mode))));
    } else if (const MAttribute* stored = item.FindAttribute("Mode")) {
        // Reading prefers Mode by name, then a Logarithmic flag (nonzero picks logarithmic), and
        // otherwise defaults to logarithmic.
        mode = static_cast<uint32_t>(EnumFromName<MNoteControllerMode>(stored->value));
    } else if (const MAttribute* older = item.FindAttribute("Logarithmic")) {
        mode = older->value.ToInteger(10) != 0 ? NoteControllerLogarithmic : NoteControllerLinear;
    } else {
        mode = NoteControllerLogarithmic;
    }
    StoreClampedInteger<int32_t>(item, writing, "Channel", channel, 0, 0, 16);
    // Note defaults to 48 within 0 .. 127.
    StoreClampedInteger<int32_t>(item, writing, "Note", note, 48, 0, 127);
    StoreRecordValue(item, writing, "Value", valueRecord, 0);
    StoreRecordValue(item, writing, "MaxValue", maxValueRecord, 1);
}

double MNoteController::NoteValue(int32_t noteNumber, double bend) const
{
    // The bend is added in semitones before the pitch becomes a frequency. In both modes, x is 0
    // at 20 Hz and 1 at 20000 Hz, and the result is clamped to 0 .. 1. Example: note 60 with no
    // bend gives 523.25 Hz and a logarithmic x of about 0.473, so Value 0 and MaxValue 1 give
    // about 0.47.
    const double frequency = 523.2511306011972 * std::exp2((noteNumber + bend - 60) / 12);
    const double x = mode == NoteControllerLinear ? (frequency - 20) / 19980
                                                  : (std::log10(frequency) - 1.3010299956639813) / 3;
    return ClampToRange(valueRecord.value + (maxValueRecord.value - valueRecord.value) * x, 0, 1);
}

// --- The set ---------------------------------------------------------------------------

MMIDIControllers::MMIDIControllers(MAudioPlugin& plugin) : fPlugin(&plugin) {}

void MMIDIControllers::Create(int32_t assignmentCount, int32_t noteControllerCount)
{
    // Only grows the lists; a count below the current size removes nothing.
    assignmentCount = std::clamp(assignmentCount, 0, kMaxControllerRecords);
    noteControllerCount = std::clamp(noteControllerCount, 0, kMaxControllerRecords);
    while (assignments.GetCount() < assignmentCount)
        assignments.Add(std::make_unique<MControllerAssignment>());
    while (noteControllers.GetCount() < noteControllerCount)
        noteControllers.Add(std::make_unique<MNoteController>());
}

void MMIDIControllers::Store(XMLStoreContext& context, bool fromPreset)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreOptionalFlag(item, writing, "NoteControllersEnabled", noteControllersEnabled, false);
    // When a preset is read with DoNotLoadFromPresets set, the assignments and their switch keep
    // their current values. NoteControllersEnabled and the note controllers still load.
    if (writing || !(fromPreset && doNotLoadFromPresets)) {
        StoreOptionalFlag(item, writing, "ControllersEnabled", controllersEnabled, true);
        // An empty list leaves no sub-element, and GetOrCreateSubItem reuses an existing one.
        if (assignments.GetCount() > 0) {
            XMLStoreContext sub{context.mode, item.GetOrCreateSubItem("Controllers")};
            presets.StoreCurrentPresetID(sub);
            StoreControllerList(sub, assignments, "Controller", 0, fPlugin);
            // The flag sits on the Controllers element and is read along with it, so whether a
            // preset read is skipped depends on the value already in memory.
            StoreOptionalFlag(*sub.item, writing, "DoNotLoadFromPresets", doNotLoadFromPresets, false);
        }
    }
    if (noteControllers.GetCount() > 0) {
        XMLStoreContext sub{context.mode, item.GetOrCreateSubItem("NoteControllers")};
        StoreNoteControllerList(sub, noteControllers, "NoteController", 0, fPlugin);
    }
}

void MMIDIControllers::SetParameter(int32_t index, double value)
{
    // Set as host automation is: a quiet set would store the value without
    // the effect applying it or the editor showing it. The host is not told
    // either way.
    if (index >= 0)
        fPlugin->SetParameter(index, 0, value);
}

void MMIDIControllers::ProcessControllerAssignments(int32_t channel, int32_t controller, double value)
{
    // With controllers off, neither controller messages nor note velocities reach any assignment.
    if (!controllersEnabled)
        return;
    // Several enabled assignments may match the same channel and controller; each one sets its own
    // parameter, in list order.
    for (MControllerAssignment* assignment : assignments) {
        if (assignment->IsEnabled() && MIDIChannelMatches(assignment->channel, channel) &&
            assignment->controller == controller)
            SetParameter(assignment->parameterIndex, assignment->Map(value));
    }
}

void MMIDIControllers::ProcessNote(int32_t channel, int32_t note, double velocity, bool on, double bend)
{
    // Every note, on or off, reaches ControllerNoteVelocity assignments. Note-ons also reach
    // ControllerNoteOnVelocity ones, so a single note-on can drive both.
    ProcessControllerAssignments(channel, ControllerNoteVelocity, velocity);
    if (on)
        ProcessControllerAssignments(channel, ControllerNoteOnVelocity, velocity);
    if (noteControllersEnabled)
        NoteControllers(channel, note, on, bend);
}

void MMIDIControllers::NoteControllers(int32_t channel, int32_t note, bool on, double bend)
{
    // heldNotes counts ons minus offs over all channels and never drops below 0. ProcessPitchBend
    // acts only while it is positive.
    heldNotes = on ? heldNotes + 1 : std::max(heldNotes - 1, 0);
    for (MNoteController* controller : noteControllers) {
        if (!controller->IsEnabled() || !MIDIChannelMatches(controller->channel, channel))
            continue;
        const bool sameNote = note == controller->note;
        // Example: note 62 matches a controller note of 50 in the all-octaves modes, since both
        // give 2.
        const bool samePitchClass = note % 12 == controller->note % 12;
        switch (controller->mode) {
        case NoteControllerLinear:
        case NoteControllerLogarithmic:
            // Pitch modes act only on note-ons and remember the note for later bends; lastNote is
            // shared by all controllers.
            if (on) {
                SetParameter(controller->parameterIndex, controller->NoteValue(note, bend));
                lastNote = note;
            }
            break;
        case NoteControllerOnOff:
        case NoteControllerOnOffAllOctaves:
            // Gate modes set MaxValue on note-on and Value on note-off, for the matching note
            // only.
            if (controller->mode == NoteControllerOnOff ? sameNote : samePitchClass)
                SetParameter(controller->parameterIndex,
                             on ? controller->maxValueRecord.value : controller->valueRecord.value);
            break;
        case NoteControllerSwitch:
        case NoteControllerSwitchAllOctaves:
            if (on && (controller->mode == NoteControllerSwitch ? sameNote : samePitchClass) &&
                controller->parameterIndex >= 0) {
                // Switch modes toggle on note-on: a current value below 0.5 goes to MaxValue,
                // otherwise to Value. The index check keeps GetParameter away from a parameter
                // that was not found.
                const bool low = fPlugin->GetParameter(controller->parameterIndex) < 0.5;
                SetParameter(controller->parameterIndex,
                             low ? controller->maxValueRecord.value : controller->valueRecord.value);
            }
            break;
        default:
            break;
        }
    }
}

void MMIDIControllers::ProcessPitchBend(int32_t channel, double bend)
{
    // A bend moves only pitch-mode controllers, only while a note is held, and it uses the last
    // note played.
    if (!noteControllersEnabled || heldNotes <= 0)
        return;
    for (MNoteController* controller : noteControllers) {
        if (controller->IsEnabled() && MIDIChannelMatches(controller->channel, channel) &&
            (controller->mode == NoteControllerLinear || controller->mode == NoteControllerLogarithmic))
            SetParameter(controller->parameterIndex, controller->NoteValue(lastNote, bend));
    }
}

int32_t MMIDIControllers::AttachMIDIController(const MString& parameterName)
{
    // Returns the index of the assignment used for the parameter, or -1 when there are no
    // assignments.
    if (assignments.GetCount() == 0)
        return -1;
    // Switching the controllers on from off first disables every assignment, so assignments left
    // from before do not start acting.
    if (!controllersEnabled) {
        controllersEnabled = true;
        for (MControllerAssignment* assignment : assignments)
            assignment->SetEnabled(false);
    }
    // A parameter that already has an assignment keeps it, compared case-insensitively; this
    // applies whether or not that assignment is enabled, and its state is not changed.
    for (int32_t i = 0; i < assignments.GetCount(); ++i) {
        if (MString::CompareNoCase(assignments[i]->parameterName, parameterName) == 0)
            return i;
    }
    // Otherwise, the first disabled assignment is reset to controller 1 on any channel, with Value
    // 0, MaxValue 1, interval range and no inversion, and is then enabled.
    for (int32_t i = 0; i < assignments.GetCount(); ++i) {
        MControllerAssignment& assignment = *assignments[i];
        if (assignment.IsEnabled())
            continue;
        assignment.parameterName = parameterName;
        assignment.parameterIndex = LookUpParameter(*fPlugin, assignment.parameterName);
        assignment.valueRecord.StoreValue(0);
        assignment.maxValueRecord.StoreValue(1);
        assignment.channel = 0;
        assignment.controller = 1;
        assignment.invertRecord.onOff.value = 0;
        assignment.fullRange = RangeInterval;
        assignment.SetEnabled(true);
        return i;
    }
    // Reached only when every assignment is enabled.
    MThrow("Sorry, all controllers are already in use.");
}

void MMIDIControllers::SetDefaultMultiParameterAssignments(const MStringList& multiParameterNames)
{
    if (assignments.GetCount() == 0 || multiParameterNames.GetCount() == 0)
        return;
    auto setDefault = [this](MControllerAssignment& assignment, int32_t multiParameter) {
        assignment.parameterName = MString("MultiParameter ") + MString::FromInteger(multiParameter + 1);
        assignment.parameterIndex = LookUpParameter(*fPlugin, assignment.parameterName);
        assignment.valueRecord.StoreValue(0);
        assignment.maxValueRecord.StoreValue(1);
        assignment.fullRange = RangeInterval;
    };
    if (!assignments[0]->IsEnabled())
        setDefault(*assignments[0], 0);
    int32_t k = 1;
    // Enabled assignments are skipped but still use up their slot k. Example: names {"A", "", "B"}
    // give assignment 1 "MultiParameter 1" on controller 21 and assignment 2 "MultiParameter 3" on
    // controller 22.
    for (int32_t i = 0; i < multiParameterNames.GetCount() && k < assignments.GetCount(); ++i) {
        if (multiParameterNames[i].IsEmpty())
            continue;
        MControllerAssignment& assignment = *assignments[k];
        if (!assignment.IsEnabled()) {
            setDefault(assignment, i);
            assignment.controller = 20 + k;
        }
        ++k;
    }
}

// Needed after the plug-in's parameters change, since processing uses only the cached index.
void MMIDIControllers::UpdateParameterIndices()
{
    for (MControllerAssignment* assignment : assignments)
        assignment->parameterIndex = LookUpParameter(*fPlugin, assignment->parameterName);
    for (MNoteController* controller : noteControllers)
        controller->parameterIndex = LookUpParameter(*fPlugin, controller->parameterName);
}

void StoreControllerList(XMLStoreContext& context, MControllerAssignmentList& list, const MString& prefix,
                         int32_t firstNumber, MAudioPlugin* plugin)
{
    // Both lists follow the record-list rule above.
    StoreRecordList(context, list, prefix, firstNumber, plugin);
}

void StoreNoteControllerList(XMLStoreContext& context, MNoteControllerList& list, const MString& prefix,
                             int32_t firstNumber, MAudioPlugin* plugin)
{
    StoreRecordList(context, list, prefix, firstNumber, plugin);
}

int32_t MMIDIControllers::GetAssignmentCount(int32_t kind)
{
    // Any kind other than kControllers means the note controllers.
    return kind == kControllers ? assignments.GetCount() : noteControllers.GetCount();
}

uint8_t* MMIDIControllers::GetEnabledByte(int32_t kind, int32_t index)
{
    if (index < 0 || index >= GetAssignmentCount(kind))
        return nullptr;
    // Points into the record's enabled switch so that a caller can flip it directly; out-of-range
    // indices return null.
    return kind == kControllers ? &assignments[index]->enabledRecord.onOff.value
                                : &noteControllers[index]->enabledRecord.onOff.value;
}

MString MMIDIControllers::GetParameterName(int32_t kind, int32_t index)
{
    if (index < 0 || index >= GetAssignmentCount(kind))
        return MString();
    return kind == kControllers ? assignments[index]->parameterName : noteControllers[index]->parameterName;
}
