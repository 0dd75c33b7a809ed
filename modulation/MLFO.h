#pragma once
// A modulator: drives a list of effect parameters (its targets) from a
// control signal made in one of five modes: an oscillator over a signal
// generator's wave, the level of the input through a level follower, an
// ADSR envelope started by notes or by the input level, a reproducible
// random sequence, or the detected pitch of the input. Every mode other
// than "Normal" mixes the oscillator back in by its "LFO modulation"
// amount. The settings that a host may automate are declaration records;
// the rest are plain fields. The engine owns its modulators; the block
// evaluation reads the settings and keeps its working state in runState.

#include "core/MArray.h"
#include "core/MList.h"
#include "core/MString.h"
#include "dsp/MADSR.h"
#include "dsp/MAudioFFTReader.h"
#include "dsp/MAudioFilters.h"
#include "dsp/MAutoTune.h"
#include "dsp/MDynamicsProcessorFollower.h"
#include "dsp/MMIDIProcessor.h"
#include "dsp/MPresetIdentity.h"
#include "dsp/MSignalGenerator.h"
#include "modulation/MLFOSync.h"
#include "modulation/MModulationTargets.h"
#include "modulation/MParameterToEditContainer.h"
#include "values/MPluginParameterInfo.h"

#include <cstdint>

class MAudioPlugin;
class MAutomationAdapter;
class MObject;
struct XMLStoreContext;

// The modes of a modulator (MLFOMode's names, by index).
enum MLFOModeIndex : uint32_t {
    LFOModeNormal = 0,
    LFOModeEnvelope = 1, // the input level through the level follower
    LFOModeMIDIEnvelope = 2,
    LFOModeRandom = 3,
    LFOModePitch = 4,
};

// The declaration records of a modulator, in declaration order. The last
// three are the tempo synchronisation's Length (index 0 .. 14), Type
// (0 .. 3) and Phase.
enum MLFORecord : int32_t {
    LFOEnabled,
    LFOFrequency,
    LFOSideChain,
    LFOAutomatedValue,
    FollowerLFOModulation,
    FollowerLevelMin,
    FollowerLevelMax,
    FollowerAttack,
    FollowerRelease,
    FollowerHold,
    FollowerRMSLength,
    FollowerPhase,
    FollowerIntervalSize,
    FollowerThreshold,
    FollowerBandpassMin,
    FollowerBandpassMax,
    FollowerBandpassQ,
    EnvelopeLFOModulation,
    EnvelopeThresholdOn,
    EnvelopeThresholdOff,
    EnvelopeRMSLength,
    EnvelopePhase,
    EnvelopeIntervalSize,
    RandomLFOModulation,
    RandomSpeed,
    RandomSmoothness,
    RandomPhase,
    RandomIntervalSize,
    PitchLFOModulation,
    PitchShiftOctaves,
    PitchShiftSemitones,
    PitchShiftCents,
    PitchMinFrequency,
    PitchMaxFrequency,
    PitchMinRecognizedFrequency,
    PitchMaxRecognizedFrequency,
    PitchStabilization,
    PitchSpeed,
    PitchThreshold,
    PitchDetectionAccuracy,
    PitchAutoTuneSpeed,
    PitchAutoTuneDepth,
    SyncLength,
    SyncType,
    SyncPhase,
    LFORecordCount,
};

// What the block evaluation keeps from block to block.
struct MLFORunState {
    static constexpr int32_t kChannels = 8;

    double phase = 0;            // cycles; only the fraction is used
    double followerLevel = 0;    // 0 .. 1
    double envelopeValue = 0;    // 0 .. 1
    double randomTime = 0;
    double lastPitchValue = 0;
    double automationValue = 0.5; // 0 .. 1
    double value = 0;             // the last output, -1 .. 1
    MAudioFilters::Filter<double> bandPass[kChannels];
    MAudioFilters::FilterState bandPassState[kChannels];
    double bandPassMin = -1;
    double bandPassMax = -1;
    double bandPassQ = -1;
    MAttackReleaseState levelState;
    MSideChainChannelState sideChainStates[kChannels];
    MADSRVoiceState voice;
    bool gateOpen = false;
    double gatePower = 0;
    double followerMinimum = -1e50;
    double followerMaximum = 1e50;
    double followerGain = 1;
    double autoTuneSpeed = -1;
    double autoTuneDepth = -1;
    AutoTuneState autoTune;
    MPitchDetectorFFT pitchDetector;
    bool followerPending = false;
};

class MLFO {
public:
    // Modulators of one group (1 .. 4) run in phase; 0 is none.
    static constexpr int32_t kPhaseSyncGroups = 4;

    // The first target, then SetDefaults.
    explicit MLFO(MAudioPlugin& plugin);
    ~MLFO();
    MLFO(const MLFO&) = delete;
    MLFO& operator=(const MLFO&) = delete;

    // Declares all records with their defaults and resets every setting;
    // the targets are cut to one, disabled.
    void SetDefaults();
    // Two-way store on the modulator's element; complete for the plug-in
    // state and the clipboard (Enabled, the targets and their preset),
    // not complete for the modulator's own presets.
    void Store(XMLStoreContext& context, bool complete);
    // Reads a preset's settings (not complete) under the plug-in's
    // processing lock, then rebuilds the plug-in's modulator captions once
    // the lock is released; a throwing read rebuilds nothing. Always true.
    bool StoreLocked(MXMLItem& item);

    // Prepares the modulator for a sample rate under the plug-in's
    // processing lock: follower, envelope, pitch detector and auto-tune.
    void Prepare(double rate);
    // The follower records into the level follower, which is prepared.
    void UpdateFollower();

    // A note that reached the plug-in (audio thread): channel 1 .. 16, the
    // notes held on that channel after it. Restarts the oscillator's phase
    // by the MIDI reset settings, and starts or releases the envelope of a
    // MIDI-triggered "MIDI Envelope" modulator: the "single" actions only on
    // the first note held and the last one released.
    void ProcessNote(int32_t channel, int32_t note, double velocity, bool on, int32_t heldOnChannel,
                     int32_t offset) noexcept;

    // While recording: the moved parameter becomes (or widens) a target.
    void LearnParameter(int32_t parameterIndex, double value);
    // Ends learning under the target lock: the targets that learning left
    // without a range (KeepAfterLearn) go; the first object stays, taking
    // the next kept target's settings, or disabled when it is the last.
    void FinishLearn();
    // Drops the targets whose parameter no longer exists; the first target
    // object stays (disabled when it was the only one).
    void RemoveInvalidTargets();
    // Names the target list's presets after the product.
    void InitializeParameterPresets(const MString& productName);

    // Every enabled target with a backup gets its backed-up value.
    void RestoreTargets();
    // Every target's backup = its parameter's current value.
    void BackupTargetValues();
    // Under the target lock: when Enabled is on, RestoreTargets; then
    // applied state and Enabled off.
    void Disable();

    // Stored in the plug-in state: a target that takes part exists.
    bool IsInUse() const;
    bool IsEnabled() const { return records[LFOEnabled].onOff.value != 0; }
    void SetEnabledValue(bool on) { records[LFOEnabled].onOff.value = on ? 1 : 0; }
    MLFOParameter& FirstTarget() { return targets.First(); }
    // The record's current value (continuous and integer records).
    double Value(MLFORecord record) const;
    // The value the processing uses: the second value when the record is
    // smoothed by the host, else the current value.
    double EffectiveValue(MLFORecord record) const;
    MAudioPlugin& GetPlugin() const { return *fPlugin; }

    // --- Settings --------------------------------------------------------------
    // Guarded by the modulator target lock; targets.recording is the
    // learning switch.
    MParameterToEditContainer<MLFOParameter> targets{MGetModulatorTargetLock()};
    MMIDIResetProcessor midiReset;
    MPluginParameterInfo records[LFORecordCount];
    // The on/off state last applied to the targets.
    bool enabledState = false;
    MSignalGenerator shape;
    bool hiSpeed = false;
    uint32_t mode = LFOModeNormal;
    bool followerProjection = false;
    bool maximize = false;
    uint32_t followerMode = 2; // "Logarithmic"
    MDynamicsProcessorFollower sideChain;
    MAttackReleaseProcessor followerProcessor;
    MAttackReleaseSettings followerSettings;
    MADSR envelope;
    bool envelopeProjection = false;
    uint32_t envelopeSource = 1; // "Audio"
    uint32_t actionOn = 0;       // "Start single"
    uint32_t actionOff = 3;      // "Stop single"
    uint32_t randomMode = 0;     // "Smooth"
    bool syncToLFO = false;
    bool randomProjection = false;
    bool autoTuneEnable = false;
    bool restoreWhenDisabled = false;
    uint64_t runtimeWords[3] = {};
    double sampleRate = 44100;
    int32_t phaseSyncGroup = 0;
    MLFOSync sync;
    // The modulator's own presets and those of its target list.
    MPresetIdentity presets;
    MPresetIdentity parameterListPresets;
    bool automationRead = false;
    bool automationWrite = false;

    // --- Links ---------------------------------------------------------------
    // The control that shows the caption, or null; not owned.
    MObject* captionControl = nullptr;
    // The shown editor's shape and ADSR editor controls, or null: the
    // special parameters over the shape and the envelope bind to them.
    MObject* shapeView = nullptr;
    MObject* adsrView = nullptr;
    // The host parameters made for it (not owned: the plug-in owns them):
    // the automated value's and the special parameters over the shape and
    // the envelope, in creation order.
    MAutomationAdapter* automatedValueParameter = nullptr;
    MArray<MAutomationAdapter*> specialParameters;

    MLFORunState runState;

private:
    void DeclareRecords();
    // The follower settings that the records set (times, hold), and the
    // side chain switched on, as a preparation leaves them.
    void SyncFollowerSettings();
    void StoreFollower(XMLStoreContext& context);
    void StoreEnvelopes(XMLStoreContext& context);
    void StoreRandom(XMLStoreContext& context);
    void StorePitch(XMLStoreContext& context);

    MAudioPlugin* fPlugin;
};

using MLFOList = MList<MLFO, MItemType::Owned>;

// Two-way store of the modulators as elements named prefix + (first + i):
// a modulator not in use leaves no element; one without an element reads as
// its defaults.
void StoreModulatorList(XMLStoreContext& context, MLFOList& modulators, const MString& prefix, int32_t firstNumber);

// The modulator's targets as "Parameter" sub-elements; reading keeps the
// first target object and gives it the first stored target's contents.
void StoreModulatorTargets(MLFO& modulator, XMLStoreContext& context);
