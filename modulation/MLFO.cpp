/*
 * Sets up one modulator's parameter records from a declaration table, resets it to defaults, and
 * reads or writes its state through Store routines that serve both directions, chosen by the XML
 * context. The records array is shared by declaration, storage and runtime. The constructor wires
 * the sync pointers into it before SetDefaults declares every record. Prepare, run under the
 * plug-in's processing lock, sets the sample rate and resets the follower, envelope, pitch and
 * auto-tune state. ProcessNote applies MIDI notes to phase restarts and the MIDI envelope. The
 * target list, guarded by its own lock, always keeps its first object, which the target functions
 * back up, restore and store.
 */
#include "modulation/MLFO.h"

#include "io/MXMLItem.h"
#include "modulation/MModulationNames.h"
#include "modulation/MRecordStore.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MAudioPlugin.h"
#include "values/MValueTexts.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

// Frequency records are stored as the logarithms these constants name, so their bounds and
// defaults use the constants too.
constexpr double kLog20Hz = 1.3010299956639813;
constexpr double kLog50Hz = 1.6989700043360187;
constexpr double kLog2kHz = 3.3010299956639813;
constexpr double kLog20kHz = 4.301029995663981;

using Info = MPluginParameterInfo;

// Minimum, maximum and default are doubles for every kind. Integer records cast them, and bool
// records use only the default, tested against 0.
struct RecordDeclaration {
    MLFORecord record;
    const char* name;
    Info::Kind kind;
    double minimum;
    double maximum;
    double defaultValue;
    int32_t curve;
    MParameterTextConverter converter;
    const char* format;
};

// The modulator's records in declaration order (the table's order is the
// order of MLFORecord).
const RecordDeclaration kDeclarations[] = {
    {LFOEnabled, "Enabled", Info::KindBool, 0, 1, 0, Info::CurveLinear, nullptr, ""},
    {LFOFrequency, "Frequency", Info::KindFloat, 0.001, 1, 0.1, Info::CurveLinear, ConvertFrequencyText, ""},
    {LFOSideChain, "Side-chain", Info::KindBool, 0, 1, 0, Info::CurveLinear, nullptr, ""},
    {LFOAutomatedValue, "Automated value", Info::KindFloat, 0, 1, 0.5, Info::CurveLinear, ConvertPercentText, ""},
    {FollowerLFOModulation, "Follower - LFO modulation", Info::KindFloat, 0, 1, 0, Info::CurveLinear,
     ConvertPercentText, ""},
    {FollowerLevelMin, "Follower - Level min", Info::KindFloat, -120, 0, -50, Info::CurveLinear, nullptr,
     "{+0.2} dB"},
    {FollowerLevelMax, "Follower - Level max", Info::KindFloat, -120, 0, 0, Info::CurveLinear, nullptr, "{+0.2} dB"},
    {FollowerAttack, "Follower - Attack", Info::KindFloat, 0, 1, 0.01, Info::CurveSquare, ConvertMillisecondsText, ""},
    {FollowerRelease, "Follower - Release", Info::KindFloat, 0, 1, 0.1, Info::CurveSquare, ConvertMillisecondsText,
     ""},
    {FollowerHold, "Follower - Hold", Info::KindFloat, 0, 1, 0, Info::CurveSquare, ConvertMillisecondsText, ""},
    {FollowerRMSLength, "Follower - RMS length", Info::KindFloat, 0, 0.1, 0.01, Info::CurveSquare,
     ConvertMillisecondsText, ""},
    {FollowerPhase, "Follower - Phase", Info::KindFloat, 0, 1, 0.75, Info::CurveLinear, ConvertDegreesText, ""},
    {FollowerIntervalSize, "Follower - Interval size", Info::KindFloat, 0, 2, 0.5, Info::CurveLinear,
     ConvertDegreesText, ""},
    {FollowerThreshold, "Follower - Threshold", Info::KindFloat, 0, 1, 0.025, Info::CurveLinear,
     ConvertGainDecibelText, ""},
    {FollowerBandpassMin, "Follower - Bandpass min", Info::KindFloat, kLog20Hz, kLog20kHz, kLog20Hz,
     Info::CurveLinear, ConvertLogFrequencyText, ""},
    {FollowerBandpassMax, "Follower - Bandpass max", Info::KindFloat, kLog20Hz, kLog20kHz, kLog20kHz,
     Info::CurveLinear, ConvertLogFrequencyText, ""},
    {FollowerBandpassQ, "Follower - Bandpass Q", Info::KindFloat, 0.05, 10, 0.7071067811865476,
     Info::CurveFourthPower, nullptr, "{0.2}"},
    {EnvelopeLFOModulation, "Envelope - LFO modulation", Info::KindFloat, 0, 1, 0, Info::CurveLinear,
     ConvertPercentText, ""},
    {EnvelopeThresholdOn, "Envelope - Threshold on", Info::KindFloat, 0, 1, 0.1778279410038923, Info::CurveSquare,
     ConvertGainDecibelText, ""},
    {EnvelopeThresholdOff, "Envelope - Threshold off", Info::KindFloat, 0, 1, 0.05623413251903491,
     Info::CurveSquare, ConvertGainDecibelText, ""},
    {EnvelopeRMSLength, "Envelope - RMS length", Info::KindFloat, 0, 0.1, 0.01, Info::CurveSquare,
     ConvertMillisecondsText, ""},
    {EnvelopePhase, "Envelope - Phase", Info::KindFloat, 0, 1, 0.75, Info::CurveLinear, ConvertDegreesText, ""},
    {EnvelopeIntervalSize, "Envelope - Interval size", Info::KindFloat, 0, 2, 0.5, Info::CurveLinear,
     ConvertDegreesText, ""},
    {RandomLFOModulation, "Randomizer - LFO modulation", Info::KindFloat, 0, 1, 0, Info::CurveLinear,
     ConvertPercentText, ""},
    {RandomSpeed, "Randomizer - Speed", Info::KindFloat, -10, 10, 0, Info::CurveLinear, ConvertPercentText, ""},
    {RandomSmoothness, "Randomizer - Smoothness", Info::KindFloat, 0, 1, 1, Info::CurveLinear, ConvertPercentText,
     ""},
    {RandomPhase, "Randomizer - Phase", Info::KindFloat, 0, 1, 0.75, Info::CurveLinear, ConvertDegreesText, ""},
    {RandomIntervalSize, "Randomizer - Interval size", Info::KindFloat, 0, 2, 0.5, Info::CurveLinear,
     ConvertDegreesText, ""},
    {PitchLFOModulation, "Pitch - LFO modulation", Info::KindFloat, 0, 1, 0, Info::CurveLinear, ConvertPercentText,
     ""},
    {PitchShiftOctaves, "Pitch - Shift octaves", Info::KindInteger, -10, 10, 0, Info::CurveLinear, nullptr, "{+0}"},
    {PitchShiftSemitones, "Pitch - Shift semitones", Info::KindInteger, -24, 24, 0, Info::CurveLinear, nullptr,
     "{+0}"},
    {PitchShiftCents, "Pitch - Shift cents", Info::KindFloat, -100, 100, 0, Info::CurveLinear, nullptr, "{+0.1}"},
    {PitchMinFrequency, "Pitch - Min frequency", Info::KindFloat, kLog20Hz, kLog20kHz, kLog20Hz, Info::CurveLinear,
     ConvertLogFrequencyText, ""},
    {PitchMaxFrequency, "Pitch - Max frequency", Info::KindFloat, kLog20Hz, kLog20kHz, kLog20kHz, Info::CurveLinear,
     ConvertLogFrequencyText, ""},
    {PitchMinRecognizedFrequency, "Pitch - Min recognized frequency", Info::KindFloat, kLog20Hz, kLog20kHz, kLog50Hz,
     Info::CurveLinear, ConvertLogFrequencyText, ""},
    {PitchMaxRecognizedFrequency, "Pitch - Max recognized frequency", Info::KindFloat, kLog20Hz, kLog20kHz, kLog2kHz,
     Info::CurveLinear, ConvertLogFrequencyText, ""},
    {PitchStabilization, "Pitch - Stabilization", Info::KindFloat, 0, 1, 0.01, Info::CurveLinear,
     ConvertMillisecondsText, ""},
    {PitchSpeed, "Pitch - Speed", Info::KindFloat, 0, 1, 0.75, Info::CurveLinear, ConvertPercentText, ""},
    {PitchThreshold, "Pitch - Threshold", Info::KindFloat, 0, 1, 0.1, Info::CurveLinear, ConvertGainDecibelText, ""},
    {PitchDetectionAccuracy, "Pitch - Detection accuracy", Info::KindFloat, 0, 1, 0.8, Info::CurveLinear,
     ConvertPercentText, ""},
    {PitchAutoTuneSpeed, "Pitch - Auto-tune speed", Info::KindFloat, 0, 1, 0.5, Info::CurveLinear, ConvertPercentText,
     ""},
    {PitchAutoTuneDepth, "Pitch - Auto-tune depth", Info::KindFloat, 0, 1, 0.5, Info::CurveLinear, ConvertPercentText,
     ""},
    {SyncLength, "Synchronization - Length", Info::KindInteger, 0, MLFOSync::kLengthCount - 1,
     MLFOSync::kDefaultLength, Info::CurveLinear, nullptr, ""},
    {SyncType, "Synchronization - Type", Info::KindInteger, 0, MLFOSync::kTypeCount - 1, 0, Info::CurveLinear, nullptr,
     ""},
    {SyncPhase, "Synchronization - Phase", Info::KindFloat, 0, 1, MLFOSync::kDefaultPhase, Info::CurveLinear,
     ConvertDegreesText, ""},
};
// Only the count is checked. DeclareRecords indexes by each entry's record field, so each
// MLFORecord must appear exactly once.
static_assert(std::size(kDeclarations) == LFORecordCount);

// --- Attribute forms ------------------------------------------------------------

// A flag that defaults to true: "0" written only when false.
void StoreProjectionFlag(MXMLItem& item, bool writing, bool& value)
{
    // Stored under the attribute name "Project".
    StoreOptionalFlag(item, writing, "Project", value, true);
}

// An enumeration by name, always written; a missing attribute reads as
// absentIndex, an unknown name as the first value.
template <class Enumeration>
void StoreEnumerationName(MXMLItem& item, bool writing, const char* name, uint32_t& value, uint32_t absentIndex)
{
    if (writing) {
        // Writing always emits the name, even when it equals the value read for a missing
        // attribute.
        item.SetAttribute(name, MString(Enumeration::GetName(static_cast<int32_t>(value))));
        return;
    }
    const MAttribute* attribute = item.FindAttribute(name);
    // Example: ActionOff uses absent index 3, so a state without that attribute reads 3.
    value = attribute ? static_cast<uint32_t>(EnumFromName<Enumeration>(attribute->value)) : absentIndex;
}

XMLStoreContext SubElementContext(const XMLStoreContext& context, const char* name)
{
    // This is used when reading as well, so a missing sub-element is created empty. The section's
    // Store calls then find no attributes and take their absent values.
    return XMLStoreContext{context.mode, context.item->GetOrCreateSubItem(name)};
}

}  // namespace

MLFO::MLFO(MAudioPlugin& plugin) : fPlugin(&plugin)
{
    // The sync object reaches its settings through pointers into records, so they must be set
    // before SetDefaults declares those records.
    sync.length = &records[SyncLength];
    sync.type = &records[SyncType];
    sync.phase = &records[SyncPhase];
    // The list starts with one target and never drops below it: SetDefaults and
    // StoreModulatorTargets both keep the first object.
    targets.list.Add(std::make_unique<MLFOParameter>());
    SetDefaults();
}

MLFO::~MLFO() = default;

// Re-declares every record from the table, which resets their values to the declared defaults.
// Only float records take the curve.
void MLFO::DeclareRecords()
{
    for (const RecordDeclaration& declaration : kDeclarations) {
        Info& record = records[declaration.record];
        switch (declaration.kind) {
        case Info::KindBool:
            record.SetBool(declaration.name, declaration.name, "", declaration.defaultValue != 0, 0);
            break;
        case Info::KindInteger:
            record.SetInteger(declaration.name, declaration.name, "", static_cast<int32_t>(declaration.minimum),
                              static_cast<int32_t>(declaration.maximum),
                              static_cast<int32_t>(declaration.defaultValue), declaration.format,
                              declaration.converter);
            break;
        default:
            record.SetFloat(declaration.name, declaration.name, "", declaration.format, declaration.converter,
                            declaration.minimum, declaration.maximum, declaration.defaultValue);
            record.curve = declaration.curve;
            break;
        }
    }
}

void MLFO::SetDefaults()
{
    {
        // The target list is cut back to its first target and switched off under the list's own
        // lock, apart from the processing lock.
        MLockGuard guard(targets.GetLock());
        TruncateTargets(targets.list, 1, false);
        if (targets.GetCount() == 1)
            targets.First().parameterEnabled = false;
    }
    // Comes before SyncFollowerSettings, which copies the newly declared follower record values
    // into the settings block.
    DeclareRecords();
    enabledState = false;
    restoreWhenDisabled = false;
    phaseSyncGroup = 0;
    hiSpeed = false;
    targets.recording = false;
    // Zeroes every runtime word.
    std::fill(std::begin(runtimeWords), std::end(runtimeWords), 0);
    automationRead = false;
    automationWrite = false;
    mode = LFOModeNormal;
    maximize = false;
    followerMode = 2;
    followerProjection = false;
    envelopeSource = 1;
    // The action defaults match the values a missing ActionOn or ActionOff attribute reads in
    // StoreEnvelopes.
    actionOn = 0;
    actionOff = 3;
    envelopeProjection = false;
    randomMode = 0;
    syncToLFO = false;
    randomProjection = false;
    autoTuneEnable = false;
    sync.enabled = false;
    sync.factor = 1;
    SetDefaultSettings(followerSettings);
    SetDefaultShapes(followerProcessor);
    SetDefaultSideChain(sideChain);
    SyncFollowerSettings();
    // The preset owner is set on every reset.
    presets.SetOwner(this, "Oscillane", 0);
}

bool MLFO::IsInUse() const
{
    const int32_t count = targets.GetCount();
    // A modulator is in use when it has targets beyond the permanent first one, or when that one
    // is enabled; StoreModulatorList skips writing any other.
    return count > 1 || (count == 1 && targets[0].parameterEnabled);
}

// Bool records are returned as 0 or 1, integer records as their integer value, and every other
// kind as the float value.
double MLFO::Value(MLFORecord record) const
{
    const Info& info = records[record];
    switch (info.kind) {
    case Info::KindInteger:
        return info.integer.value;
    case Info::KindBool:
        return info.onOff.value;
    default:
        return info.value;
    }
}

// While a record is interpolating, the secondary value, integer or float by kind, stands in for
// the current one.
double MLFO::EffectiveValue(MLFORecord record) const
{
    const Info& info = records[record];
    if (!info.HasFlag(Info::FlagInterpolating))
        return Value(record);
    return info.kind == Info::KindInteger ? info.integer.secondaryValue : info.secondaryValue;
}

// Reads or writes depending on the context. The complete flag adds the Enabled record, the list
// preset and the targets; StoreLocked passes false, which leaves them untouched.
void MLFO::Store(XMLStoreContext& context, bool complete)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    if (complete)
        StoreRecordOnOff(item, writing, "Enabled", records[LFOEnabled]);
    // Taken after Enabled may have been read, so the cached state matches the record.
    enabledState = IsEnabled();
    StoreRecordValue(item, writing, "Frequency", records[LFOFrequency], 0.1);
    StoreOptionalFlag(item, writing, "HiSpeed", hiSpeed, false);
    StoreOptionalFlag(item, writing, "RestoreWhenDisabled", restoreWhenDisabled, false);
    StoreOptionalInteger<int32_t>(item, writing, "PhaseSyncGroup", phaseSyncGroup, 0);
    // Clamped after reading, so an out-of-range group in a state becomes 0 .. kPhaseSyncGroups,
    // inclusive at both ends.
    phaseSyncGroup = std::clamp(phaseSyncGroup, 0, kPhaseSyncGroups);
    // A missing Mode reads as LFOModeNormal; StoreFollower may later override it from an older
    // attribute.
    StoreEnumerationName<MLFOMode>(item, writing, "Mode", mode, LFOModeNormal);
    // Only a plug-in with a side-chain input (a second input bus) has it.
    if (fPlugin->GetInputBusCount() > 1)
        StoreRecordOnOff(item, writing, "SideChain", records[LFOSideChain]);
    StoreOptionalFlag(item, writing, "AutomationR", automationRead, false);
    StoreOptionalFlag(item, writing, "AutomationW", automationWrite, false);
    // The preset ID is stored on the modulator's own element; the list preset goes into a
    // sub-element below.
    presets.StoreCurrentPresetID(context);
    if (complete) {
        XMLStoreContext listPreset = SubElementContext(context, "ParameterListPreset");
        parameterListPresets.StoreCurrentPresetID(listPreset);
        StoreModulatorTargets(*this, context);
    }
    // The sub-sections each have their own element, so the order they are handled in affects only
    // the order they are written.
    XMLStoreContext reset = SubElementContext(context, "MIDIReset");
    midiReset.Store(reset);
    StoreFollower(context);
    StoreEnvelopes(context);
    StoreRandom(context);
    StorePitch(context);
    XMLStoreContext signal = SubElementContext(context, "Signal");
    if (writing)
        shape.Save(*signal.item);
    else
        shape.Load(*signal.item);
    XMLStoreContext syncContext = SubElementContext(context, "Sync");
    sync.Store(syncContext);
    // A loaded state never leaves target recording on.
    if (!writing)
        targets.recording = false;
}

bool MLFO::StoreLocked(MXMLItem& item)
{
    {
        // The processing lock is held for the whole Store, so the audio thread never sees a
        // half-read state. Context mode 0 is the mode the reading branches in this file use.
        MLockGuard processing(fPlugin->GetProcessingLock());
        XMLStoreContext context{0, &item};
        Store(context, false);
    }
    // A modulator of a bare plug-in (no maker's adapter) has no buttons.
    if (auto* adapter = dynamic_cast<MAudioEffectPluginToAudioPluginAdapter*>(fPlugin))
        adapter->UpdateModulatorCaptions();
    return true;
}

void MLFO::StoreFollower(XMLStoreContext& context)
{
    XMLStoreContext sub = SubElementContext(context, "Envelope");
    MXMLItem& item = *sub.item;
    const bool writing = sub.IsWriting();
    // Older states switched the follower on with this attribute.
    if (!writing && item.HasAttribute("Enabled"))
        mode = item.GetCachedAttribute().ToInteger(10) != 0 ? LFOModeEnvelope : LFOModeNormal;
    // The last argument is the value used when an attribute is missing; here each matches the
    // table default.
    StoreRecordValue(item, writing, "LFOModulation", records[FollowerLFOModulation], 0);
    StoreRecordValue(item, writing, "Attack", records[FollowerAttack], 0.01);
    StoreRecordValue(item, writing, "Release", records[FollowerRelease], 0.1);
    StoreRecordValue(item, writing, "Hold", records[FollowerHold], 0);
    StoreRecordValue(item, writing, "RMSLength", records[FollowerRMSLength], 0.01);
    StoreProjectionFlag(item, writing, followerProjection);
    StoreRecordValue(item, writing, "PhaseShift", records[FollowerPhase], 0.75);
    StoreRecordValue(item, writing, "IntervalSize", records[FollowerIntervalSize], 0.5);
    StoreOptionalFlag(item, writing, "Maximize", maximize, false);
    StoreEnumerationName<MLFOFollowerMode>(item, writing, "FollowerMode", followerMode, 0);
    StoreRecordValue(item, writing, "LevelMin", records[FollowerLevelMin], -50);
    StoreRecordValue(item, writing, "LevelMax", records[FollowerLevelMax], 0);
    StoreRecordValue(item, writing, "Threshold", records[FollowerThreshold], 0.025);
    StoreRecordValue(item, writing, "BandPassMin", records[FollowerBandpassMin], kLog20Hz);
    StoreRecordValue(item, writing, "BandPassMax", records[FollowerBandpassMax], kLog20kHz);
    StoreRecordValue(item, writing, "BandPassQ", records[FollowerBandpassQ], 0.7071067811865476);

    // The stored settings block is the one a preparation makes, prepared or
    // not, so that a state reads and writes back the same.
    if (writing)
        SyncFollowerSettings();
    // Writing always creates Advanced, so the else branch is reached only when reading a state
    // without it, which resets settings, shapes and side chain.
    MXMLItem* advanced = writing ? item.GetOrCreateSubItem("Advanced") : item.FindFirstSubItem("Advanced");
    if (advanced) {
        XMLStoreContext advancedContext{sub.mode, advanced};
        StoreSettings(followerSettings, advancedContext);
        XMLStoreContext attack = SubElementContext(advancedContext, "CustomAttackShape");
        followerProcessor.attackShape.Store(attack);
        XMLStoreContext release = SubElementContext(advancedContext, "CustomReleaseShape");
        followerProcessor.releaseShape.Store(release);
        StoreSideChain(sideChain, advancedContext, true);
    } else {
        SetDefaultSettings(followerSettings);
        SetDefaultShapes(followerProcessor);
        SetDefaultSideChain(sideChain);
    }
    if (!writing) {
        // The running detector takes the read settings at once: a paste, a
        // preset or a state reaches the next block without a preparation.
        UpdateSideChainEq(sideChain);
        // UpdateFollower uses the current sample rate and also resets every side-chain channel
        // state.
        UpdateFollower();
    }
}

void MLFO::StoreEnvelopes(XMLStoreContext& context)
{
    XMLStoreContext midi = SubElementContext(context, "MIDIEnvelope");
    // Reading and writing both go through the envelope's own Store.
    envelope.Store(midi);
    const bool writing = midi.IsWriting();
    StoreEnumerationName<MLFOEnvelopeAction>(*midi.item, writing, "ActionOn", actionOn, 0);
    StoreEnumerationName<MLFOEnvelopeAction>(*midi.item, writing, "ActionOff", actionOff, 3);

    XMLStoreContext audio = SubElementContext(context, "AudioEnvelope");
    MXMLItem& item = *audio.item;
    StoreRecordValue(item, writing, "LFOModulation", records[EnvelopeLFOModulation], 0);
    // The attribute named "Threshold" holds the envelope source, stored by enumeration name; a
    // missing one reads 1, matching SetDefaults.
    StoreEnumerationName<MLFOEnvelopeMode>(item, writing, "Threshold", envelopeSource, 1);
    // The fallbacks here come from the records' own defaults, which DeclareRecords set from the
    // table.
    StoreRecordValue(item, writing, "ThresholdOn", records[EnvelopeThresholdOn], records[EnvelopeThresholdOn].defaultValue);
    StoreRecordValue(item, writing, "ThresholdOff", records[EnvelopeThresholdOff],
                records[EnvelopeThresholdOff].defaultValue);
    StoreRecordValue(item, writing, "RMSLength", records[EnvelopeRMSLength], 0.01);
    StoreProjectionFlag(item, writing, envelopeProjection);
    StoreRecordValue(item, writing, "PhaseShift", records[EnvelopePhase], 0.75);
    StoreRecordValue(item, writing, "IntervalSize", records[EnvelopeIntervalSize], 0.5);
}

void MLFO::StoreRandom(XMLStoreContext& context)
{
    XMLStoreContext sub = SubElementContext(context, "Random");
    MXMLItem& item = *sub.item;
    const bool writing = sub.IsWriting();
    StoreRecordValue(item, writing, "LFOModulation", records[RandomLFOModulation], 0);
    // A missing attribute reads 0, the same value the table declares.
    StoreRecordValue(item, writing, "Speed", records[RandomSpeed], 0);
    StoreRecordValue(item, writing, "Smoothness", records[RandomSmoothness], 1);
    StoreEnumerationName<MLFORandomMode>(item, writing, "Mode", randomMode, 0);
    StoreOptionalFlag(item, writing, "SyncToLFO", syncToLFO, false);
    StoreProjectionFlag(item, writing, randomProjection);
    StoreRecordValue(item, writing, "PhaseShift", records[RandomPhase], 0.75);
    StoreRecordValue(item, writing, "IntervalSize", records[RandomIntervalSize], 0.5);
}

void MLFO::StorePitch(XMLStoreContext& context)
{
    XMLStoreContext sub = SubElementContext(context, "Pitch");
    MXMLItem& item = *sub.item;
    const bool writing = sub.IsWriting();
    // A missing attribute reads the value given here, not the record's declared default. For
    // Stabilization, Speed, Threshold and MaxFrequencyRec these two differ.
    StoreRecordValue(item, writing, "LFOModulation", records[PitchLFOModulation], 0);
    // The octave and semitone shifts are stored as integers, not as float values.
    StoreRecordInteger(item, writing, "ShiftOctaves", records[PitchShiftOctaves], 0);
    StoreRecordInteger(item, writing, "ShiftSemitones", records[PitchShiftSemitones], 0);
    StoreRecordValue(item, writing, "ShiftCents", records[PitchShiftCents], 0);
    StoreRecordValue(item, writing, "MinFrequency", records[PitchMinFrequency], kLog20Hz);
    StoreRecordValue(item, writing, "MaxFrequency", records[PitchMaxFrequency], kLog20kHz);
    StoreRecordValue(item, writing, "MinFrequencyRec", records[PitchMinRecognizedFrequency], kLog50Hz);
    StoreRecordValue(item, writing, "MaxFrequencyRec", records[PitchMaxRecognizedFrequency], kLog20kHz);
    StoreRecordValue(item, writing, "Stabilization", records[PitchStabilization], 0);
    StoreRecordValue(item, writing, "Speed", records[PitchSpeed], 1);
    StoreRecordValue(item, writing, "Threshold", records[PitchThreshold], 0);
    StoreRecordValue(item, writing, "Accuracy", records[PitchDetectionAccuracy], 0.8);
    StoreOptionalFlag(item, writing, "AutoTuneEnable", autoTuneEnable, false);
    StoreRecordValue(item, writing, "AutoTuneSpeed", records[PitchAutoTuneSpeed], 0.5);
    StoreRecordValue(item, writing, "AutoTuneDepth", records[PitchAutoTuneDepth], 0.5);
}

void MLFO::Prepare(double rate)
{
    MLock& processing = fPlugin->GetProcessingLock();
    MLockGuard guard(processing);
    // The sample rate is set first, because UpdateFollower reads it.
    sampleRate = rate;
    runState.followerPending = false;
    // The envelope and its tremolo shape take the processing lock this function already holds.
    envelope.SetLock(&processing);
    envelope.GetTremoloShape().SetLock(&processing);
    UpdateFollower();
    envelope.sampleRate = rate;
    // The follower bounds are reset to ±1e50 and the gain to 1.
    runState.followerMinimum = -1e50;
    runState.followerMaximum = 1e50;
    runState.followerGain = 1.0;
    // The gate starts closed, with zero power.
    runState.gateOpen = false;
    runState.gatePower = 0;
    // Runs after envelope.sampleRate is set, so the envelope is computed at the new rate.
    envelope.UpdateEnvelope();
    runState.pitchDetector.SetSampleRate(rate);
    runState.autoTune.sampleRate = rate;
    // The auto-tune rate is set before its smoothing coefficients are computed from it.
    UpdateSmoothingCoefficients(runState.autoTune);
}

void MLFO::SyncFollowerSettings()
{
    // Copies the four timing record values into the follower settings, and switches the side chain
    // on every time.
    followerSettings.attack = records[FollowerAttack].value;
    followerSettings.release = records[FollowerRelease].value;
    followerSettings.rmsLength = records[FollowerRMSLength].value;
    followerSettings.peakHold = records[FollowerHold].value;
    sideChain.enabled = true;
}

// Run after a preparation and after reading a state; any follower change reaches processing only
// through this routine.
void MLFO::UpdateFollower()
{
    SyncFollowerSettings();
    followerSettings.sampleRate = sampleRate;
    Configure(followerProcessor, followerSettings);
    PrepareState(followerProcessor, runState.levelState);
    sideChain.SetSampleRate(sampleRate);
    for (MSideChainChannelState& state : runState.sideChainStates)
        sideChain.ResetState(state);
}

void MLFO::ProcessNote(int32_t channel, int32_t note, double velocity, bool on, int32_t heldOnChannel,
                       int32_t offset) noexcept
{
    const MMIDIResetProcessor& reset = midiReset;
    // Channel 0 matches every channel. The note range includes both limits.
    if (reset.enabled && (reset.channel == 0 || reset.channel == channel) && note >= reset.minNote &&
        note <= reset.maxNote) {
        // Example: with noteOnOnlyFirst set, pressing a second key gives heldOnChannel 2, so the
        // phase does not restart. With noteOffOnlyLast set, only the release that leaves 0 held
        // restarts it.
        const bool restart = on ? reset.noteOn && velocity >= reset.minVelocity && velocity <= reset.maxVelocity &&
                                      (!reset.noteOnOnlyFirst || heldOnChannel <= 1)
                                : reset.noteOff && (!reset.noteOffOnlyLast || heldOnChannel == 0);
        if (restart)
            runState.phase = reset.phase;
    }
    // Envelope actions apply only in MIDI-envelope mode with envelope source 0; the phase restart
    // above applies in every mode.
    if (mode != LFOModeMIDIEnvelope || envelopeSource != 0)
        return;
    MADSRVoiceState& voice = runState.voice;
    // The action index is chosen by the note direction, using the values StoreEnvelopes reads by
    // name.
    switch (on ? actionOn : actionOff) {
    case 0: // "Start single": a legato note does not restart it
        if (heldOnChannel <= 1)
            envelope.StartNote(voice, offset);
        break;
    case 1: // "Start"
        envelope.StartNote(voice, offset);
        break;
    case 2: // "Start forced": from silence
        // Clearing the position and the release flags makes the new note start from silence
        // instead of the current level.
        voice.position = -1e50;
        voice.released = voice.releasePending = voice.finished = 0;
        voice.releaseGain = 1;
        envelope.StartNote(voice, offset);
        break;
    case 3: // "Stop single": only when the last note is released
        if (heldOnChannel == 0)
            envelope.Release(voice, true, offset);
        break;
    case 4: // "Stop"
        envelope.Release(voice, true, offset);
        break;
    default: // "Ignore"
        break;
    }
}

void MLFO::FinishLearn()
{
    targets.FinishLearn();
}

void MLFO::LearnParameter(int32_t parameterIndex, double value)
{
    targets.Learn(parameterIndex, value, *fPlugin);
}

void MLFO::RemoveInvalidTargets()
{
    targets.RemoveInvalidTargets(*fPlugin);
}

void MLFO::InitializeParameterPresets(const MString& productName)
{
    // The list presets are keyed by the product name followed by "ModulatorParameters".
    parameterListPresets.SetOwner(&targets, productName + "ModulatorParameters", 0);
}

void MLFO::RestoreTargets()
{
    for (MLFOParameter* target : targets.list) {
        // Only enabled targets with a valid index and a non-negative backup are restored; a
        // negative backup leaves the parameter as it is.
        if (target && target->parameterEnabled && target->valueBackup >= 0 && target->parameterIndex >= 0)
            fPlugin->SetModulationTarget(target->parameterIndex, target->valueBackup);
    }
}

void MLFO::BackupTargetValues()
{
    for (MLFOParameter* target : targets.list) {
        // Backs up every target that has a parameter index, enabled or not.
        if (target && target->parameterIndex >= 0)
            target->valueBackup = fPlugin->GetParameter(target->parameterIndex);
    }
}

void MLFO::Disable()
{
    MLockGuard guard(targets.GetLock());
    // Targets are restored only if the modulator was enabled; a modulator already off leaves the
    // parameters as they are.
    if (IsEnabled())
        RestoreTargets();
    enabledState = false;
    SetEnabledValue(false);
}

// Runs under the target list's lock. Writing replaces all "Parameter" sub-items with one per
// target, the first included.
void StoreModulatorTargets(MLFO& modulator, XMLStoreContext& context)
{
    auto& container = modulator.targets;
    MLockGuard guard(container.GetLock());
    MXMLItem& item = *context.item;
    if (context.IsWriting()) {
        item.RemoveSubItems("Parameter");
        for (MLFOParameter* target : container.list) {
            XMLStoreContext targetContext{context.mode, item.AddSubItem("Parameter")};
            target->Store(targetContext, modulator.GetPlugin());
        }
        return;
    }
    // Reading keeps the first object and appends one new target per "Parameter" sub-item.
    TruncateTargets(container.list, 1, false);
    MXMLItemIterator iterator(&item, "Parameter");
    while (MXMLItem* sub = iterator.Next()) {
        auto target = std::make_unique<MLFOParameter>();
        XMLStoreContext targetContext{0, sub};
        target->Store(targetContext, modulator.GetPlugin());
        container.list.Add(std::move(target));
    }
    if (container.GetCount() > 1) {
        // The first object stays: host parameters point at its records.
        container.First().CopySettingsFrom(container[1]);
        container.list.RemoveAt(1, false, false);
    }
    // The slot records are refreshed after every read.
    container.UpdateSlotRecords();
}

void StoreModulatorList(XMLStoreContext& context, MLFOList& modulators, const MString& prefix, int32_t firstNumber)
{
    MXMLItem& item = *context.item;
    for (int32_t i = 0; i < modulators.GetCount(); ++i) {
        MLFO& modulator = *modulators[i];
        // Each element is named prefix plus number: prefix "M" with firstNumber 1 gives "M1", "M2"
        // and so on.
        const MString name = prefix + MString::FromInteger(firstNumber + i);
        if (context.IsWriting()) {
            // The old element is removed first, so a modulator that is no longer in use leaves no
            // element behind.
            item.RemoveSubItems(name);
            if (!modulator.IsInUse())
                continue;
            XMLStoreContext sub{context.mode, item.AddSubItem(name)};
            modulator.Store(sub, true);
        } else if (MXMLItem* sub = item.FindFirstSubItem(name)) {
            XMLStoreContext subContext{0, sub};
            modulator.Store(subContext, true);
        } else {
            // A modulator with no element in the state is reset to its defaults, targets included.
            modulator.SetDefaults();
        }
    }
}
