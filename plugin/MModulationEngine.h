#pragma once
// The one door between the effect bridge and the modulation engine
// (modulators, multiparameters, MIDI controller and note-controller
// assignments, the arpeggiator). The bridge owns at most one engine; without
// one it creates no modulation parameter, stores no modulation state and
// hands MIDI only to its own processor tree.
//
// The engine lives in modulation/, above this library: it may use the whole
// bridge, while the bridge knows it only through this class. Each operation
// says on which thread, and under which of the plug-in's locks, the bridge
// calls it. Operations marked "audio thread" run inside the block under the
// processing lock: they must not allocate, wait on a lock or do I/O.

#include <cstdint>
#include <memory>

class MAudioEffectPluginToAudioPluginAdapter;
class MModulationObjects;
class MString;
struct MMIDINoteEvent;
struct MPluginProcessInfo;
struct XMLStoreContext;

class MModulationEngine {
public:
    virtual ~MModulationEngine() = default;

    // --- Set-up (main thread) -------------------------------------------------

    // Once, when the engine is installed and before Initialize: the plug-in
    // object the engine serves. It outlives the engine.
    virtual void Attach(MAudioEffectPluginToAudioPluginAdapter& plugin) = 0;

    // From Initialize, after the effect's own host parameters were added and
    // before they are numbered: adds the modulation groups in the order
    // modulators, multiparameters, MIDI controllers and note controllers,
    // arpeggiator (AddAutomationAdapter). The bridge numbers them afterwards.
    virtual void CreateHostParameters() = 0;

    // From InitProcessing_LockedPart, under the set-up, editor and processing
    // locks: prepares every modulator, multiparameter and the arpeggiator for
    // the internal sample rate and the longest sub-block the engine will be
    // handed (allocate here, never in the block).
    virtual void InitProcessing(double sampleRate, int32_t maximumSubBlock) = 0;

    // The handlers of the effect's host codes 4 to 7, after the bridge did its
    // own part of them:
    //   4  the temporary adapters were destroyed; re-create the engine's
    //      temporary adapters (the bridge numbers them afterwards);
    //   5  the effect's dynamic parameters were rebuilt (set-up, editor and
    //      processing locks held); refresh the targets of every modulator,
    //      multiparameter and MIDI controller;
    //   6  the parameter editors were asked to update;
    //   7  the effect block limit changed.
    virtual void OnHostCode(int32_t code) = 0;

    // A host parameter changed (any thread; the processing lock may or may
    // not be held): the follow-ups of modulator targets and multiparameters.
    virtual void ParameterChanged(int32_t index) = 0;

    // --- State (main thread) ---------------------------------------------------

    // Writes or reads the engine's elements and attributes inside the
    // plug-in's settings element ("LFO0".., "MultiParameter0"..,
    // "Controller0".., "NoteController0"..., "Arp"). A reading call comes
    // with the set-up, editor and processing locks held and is followed by
    // InitProcessing. Catches its own exceptions.
    virtual void Store(XMLStoreContext& context) = 0;

    // Random settings of the modulation objects (the bridge's randomisation
    // holds the set-up lock; the engine takes the processing lock itself).
    virtual void RandomizeModulators() = 0;

    // The rest of the bridge's random settings, under the set-up, editor and
    // processing locks (main thread). An engine without the objects in
    // question leaves them alone.
    // Every multiparameter back to its defaults.
    virtual void ResetMultiParameters() {}
    // The arpeggiator's random pattern, when it exists and is enabled.
    virtual void RandomizeArpeggiator() {}
    virtual int32_t GetMultiParameterCount() { return 0; }
    // The modulators the engine made when it was attached; a plug-in with
    // any gets a side-chain bus for them to follow.
    virtual int32_t GetModulatorCount() { return 0; }
    // Every named multiparameter's value moved at random by the amount and
    // applied to its targets, with notification.
    virtual void RandomizeNamedMultiParameters(double /*amount*/) {}

    // Whether the plug-in has MIDI controller or note-controller assignments
    // (the toolbar's "MIDI" button).
    virtual bool HasControllerAssignments() { return false; }

    // --- Block (audio thread, processing lock held) -----------------------------

    // Before the sub-blocks of each block: true while a modulator runs or a
    // multiparameter switches, so that the bridge limits sub-blocks to
    // "MaxLFOBlockSize". May start a pending multiparameter switch.
    virtual bool BeginBlock() = 0;

    // Once per block before the sub-blocks: restores the targets of the
    // modulators that were switched off since the last block.
    virtual void PrepareForProcessingOnce() = 0;

    // Per sub-block, before the effect's Process: evaluates the modulators,
    // steps the multiparameters and the arpeggiator. Inputs have 8 slots per
    // bus (side-chain from slot 8) and inputChannels processed channels in
    // each bus; the transport is in info.
    virtual void ProcessSubBlock(const MPluginProcessInfo& info, float** inputs, int32_t inputChannels,
                                 int32_t samples) = 0;

    // --- MIDI (audio thread, processing lock held) -------------------------------
    // The bridge's MIDI entries call these after the processor's own handling.
    // The previous/next-preset controller, its state ("PreviousNextPresetController")
    // and MIDI learn stay in the bridge. Notes the arpeggiator generates go back
    // through MAudioEffectPluginToAudioPluginAdapter::PerformGeneratedNote.

    // `channel` is the MIDI channel plus one (1 to 16) throughout. A value of
    // a controller number (0..127 control change, 128 channel aftertouch,
    // 129 pitch bend, 130 velocity of every note, 131 velocity of note-ons),
    // 0 to 1: the MIDI controller assignment pass.
    virtual void ProcessControllerValue(int32_t channel, int32_t controller, double value) = 0;

    // A performed note (after the processor's bookkeeping): velocity
    // assignments on 130 and 131 and the note-controller assignments.
    // `bendSemitones` is the processor's current pitch bend.
    virtual void ProcessNote(int32_t channel, const MMIDINoteEvent& event, double bendSemitones) = 0;

    // After a pitch bend: frequency-mode note controllers follow the last note.
    virtual void ProcessPitchBend(int32_t channel, double bendSemitones) = 0;

    // True while the arpeggiator exists and is enabled: incoming notes then go
    // to it (ArpeggiatorNote) instead of the processor's listeners.
    virtual bool IsArpeggiatorActive() = 0;
    // The arpeggiator's note entry (counts, velocities, re-sync request).
    virtual void ArpeggiatorNote(const MMIDINoteEvent& event) = 0;
    // The arpeggiator's sustain handling.
    virtual void ArpeggiatorSustain(int32_t sampleOffset, int32_t channel, bool down, double position) = 0;

    // The objects as the active presets and sub-editor windows see them;
    // none without them.
    virtual MModulationObjects* GetObjects() { return nullptr; }
};

// The bridge's modulator sync table: the four phase-sync groups
// ("PhaseSyncGroup" 1 to 4) shared by the modulators of one plug-in. The
// first modulator of a group in a block leads; the others take its phase
// and increment. Audio thread only.
struct MModulatorSyncTable {
    static constexpr int32_t kGroups = 4;
    struct Entry {
        double phase = 0;
        double increment = 0;
        uint64_t block = 0;
    };
    Entry entries[kGroups];
    uint64_t block = 1;

    // Before the modulators of a new sub-block run.
    void BeginBlock() noexcept { ++block; }
};

// Makes the engine for one plug-in object; installed by the effect's creator.
using MModulationEngineFactory = std::unique_ptr<MModulationEngine> (*)();
