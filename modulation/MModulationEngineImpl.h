#pragma once
// The modulation engine of one plug-in object: its modulators,
// multiparameters, arpeggiator and MIDI controller assignments, their host
// parameter groups, their part of the plug-in state, randomisation and the
// upkeep after the effect's parameters change. The bridge reaches it only
// through MModulationEngine.
//
// Locks, whenever more than one is needed: the plug-in's set-up lock, its
// editor lock, its processing lock, then a target lock. Everything here
// that changes what the processing reads takes the processing lock; what
// runs on the audio thread only tries the target locks.

#include "core/MEvent.h"
#include "core/MString.h"
#include "modulation/MArp.h"
#include "modulation/MLFO.h"
#include "modulation/MMIDIControllers.h"
#include "modulation/MModulationObjectsImpl.h"
#include "modulation/MMultiParameter.h"
#include "plugin/MModulationEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MAudioEffectPluginToAudioPluginAdapter;
class MAutomationAdapter;
class ParameterBaseCustom;
class ParameterSpecialBaseCustom;
struct MPluginParameterInfo;
struct XMLStoreContext;

// What one plug-in's engine holds; counts beyond the limits are clamped.
struct MModulationEngineConfiguration {
    static constexpr int32_t kMaxModulators = 64;
    static constexpr int32_t kMaxMultiParameters = 64;
    static constexpr int32_t kMaxControllers = 1024;

    int32_t modulators = 0;
    int32_t multiParameters = 0;
    bool arpeggiator = false;
    int32_t controllerAssignments = 0;
    int32_t noteControllers = 0;
};

class MModulationEngineImpl final : public MModulationEngine, public MEventTarget {
public:
    explicit MModulationEngineImpl(const MModulationEngineConfiguration& configuration);
    ~MModulationEngineImpl() override;

    // --- MModulationEngine --------------------------------------------------------
    void Attach(MAudioEffectPluginToAudioPluginAdapter& plugin) override;
    void CreateHostParameters() override;
    void InitProcessing(double sampleRate, int32_t maximumSubBlock) override;
    void OnHostCode(int32_t code) override;
    void ParameterChanged(int32_t index) override;
    void Store(XMLStoreContext& context) override;
    void RandomizeModulators() override;
    // MModulationRandomSettings.cpp.
    void ResetMultiParameters() override;
    void RandomizeArpeggiator() override;
    int32_t GetMultiParameterCount() override { return multiParameters.GetCount(); }
    int32_t GetModulatorCount() override { return modulators.GetCount(); }
    void RandomizeNamedMultiParameters(double amount) override;
    bool HasControllerAssignments() override
    {
        return controllers && (controllers->assignments.GetCount() > 0 || controllers->noteControllers.GetCount() > 0);
    }
    bool BeginBlock() override;
    void PrepareForProcessingOnce() override;
    void ProcessSubBlock(const MPluginProcessInfo& info, float** inputs, int32_t inputChannels,
                         int32_t samples) override;
    void ProcessControllerValue(int32_t channel, int32_t controller, double value) override;
    void ProcessNote(int32_t channel, const MMIDINoteEvent& event, double bendSemitones) override;
    void ProcessPitchBend(int32_t channel, double bendSemitones) override;
    bool IsArpeggiatorActive() override;
    void ArpeggiatorNote(const MMIDINoteEvent& event) override;
    void ArpeggiatorSustain(int32_t sampleOffset, int32_t channel, bool down, double position) override;
    MModulationObjects* GetObjects() override { return &fObjects; }

    // --- Host parameter groups, in the order the bridge needs them --------------
    void CreateLFOParameters();
    void CreateMultiParameterParameters();
    void CreateControllerParameters();
    void CreateArpParameters();
    // Names the sub-presets after the product.
    void InitializePresets(const MString& productName);

    // --- State ----------------------------------------------------------------------
    // fromPreset: a preset's state, which leaves the controller assignments
    // alone while they are kept from presets.
    void StoreState(XMLStoreContext& context, bool fromPreset);

    // --- Randomisation and upkeep (main thread) -----------------------------------
    // For every modulator whose Enabled value differs from its applied state:
    // apply it and UpdateLFOValueBackup.
    void ApplyEnabledChanges();
    // Under the processing lock, then the modulator target lock: the backup
    // of the targets when the modulator's applied state is on, else their
    // restore; then the Enabled value goes to the host.
    void UpdateLFOValueBackup(int32_t modulatorIndex);
    void DisableAllModulators();
    void RestoreAllModulatorTargets();
    // One step of the process-wide seed: bit 16 randomises the modulators,
    // else they are all switched off.
    void GenerateRandomLFOSettings();
    // Switches 0 to 3 modulators on with random targets, the rest off.
    void RandomizeModulatorSet();
    void RandomizeModulator(MLFO& modulator);
    void RandomizeTargets(MLFO& modulator);
    // "Mod " + (index + 1), or "REC" while the modulator learns.
    MString ModulatorCaption(int32_t modulatorIndex) const;
    // After the effect rebuilt its parameters: drops targets of parameters
    // that are gone and looks every assignment up again.
    void RevalidateTargets();
    // Moves the settings of multiparameter `from` to position `to`, the
    // others closing up (the objects and their host parameters stay). An
    // index outside the list changes nothing.
    void ReorderMultiParameter(int32_t from, int32_t to);
    // The advanced detector settings of a modulator changed (its editor):
    // under the editor and processing locks the follower takes them.
    void ApplyAdvancedFollowerSettings(MLFO& modulator);
    // Prepares every modulator again (their follower settings changed).
    void PrepareModulators();

    // The generator of a modulator's random settings (its presets); none
    // leaves the settings as they are.
    using MSettingsRandomizer = void (*)(MLFO& modulator);
    void SetSettingsRandomizer(MSettingsRandomizer randomizer) noexcept { fSettingsRandomizer = randomizer; }
    // The randomizers of the modulators' and the arpeggiator's own presets,
    // installed once per process by the preset library. Without them a
    // modulator keeps its settings and the arpeggiator gets plain random
    // matrices. Both run under the processing lock.
    struct PresetRandomizers {
        MSettingsRandomizer modulator = nullptr;
        void (*arpeggiator)(MArp& arp) = nullptr;
    };
    static PresetRandomizers& InstalledPresetRandomizers() noexcept;
    // Under the processing lock: the enabled modulators' targets get their
    // own values back, then each enabled modulator gets random settings and
    // stays on; the smoothing restarts.
    void RandomizeEnabledModulators();

    MAudioEffectPluginToAudioPluginAdapter& GetPlugin() const { return *fPlugin; }
    const MModulationEngineConfiguration& GetConfiguration() const { return fConfiguration; }

    MLFOList modulators;
    MMultiParameterList multiParameters;
    std::unique_ptr<MArp> arp;
    // The arpeggiator's "Enabled" host parameter, or null.
    ParameterBaseCustom* arpEnabledParameter = nullptr;
    std::unique_ptr<MMIDIControllers> controllers;
    // The presets of the whole modulator set ("Oscillanes").
    MPresetIdentity modulatorSetPresets;

private:
    ParameterBaseCustom* AddParameter(MPluginParameterInfo& record, const MString& groupName, int32_t orderKey);
    // A special parameter over one of the modulator's objects, bound to the
    // editor control the slot holds; the modulator lists it, the plug-in
    // owns it.
    void AddSpecial(MLFO& modulator, std::unique_ptr<ParameterSpecialBaseCustom> parameter, MObject** editorSlot,
                    const char* objectName, const MString& groupName, int32_t orderKey);

    // Event handlers of the engine's host parameters.
    void OnModulatorEnabledChanged(MOnNotifyParams* params);
    void OnFollowerRefresh(MOnNotifyParams* params);
    void OnModulatorSlotChanged(MOnNotifyParams* params);
    // The slot records of targets 2 .. 4 into every modulator's targets
    // (the modulator target lock held).
    void ApplySlotChanges();
    void OnMultiParameterValueChanged(MOnNotifyParams* params);
    void OnMultiParameterValueShown(MOnNotifyParams* params);
    void OnArpEnabledChanged(MOnNotifyParams* params);

    MModulationEngineConfiguration fConfiguration;
    MAudioEffectPluginToAudioPluginAdapter* fPlugin = nullptr;
    double fSampleRate = 44100;
    MSettingsRandomizer fSettingsRandomizer = nullptr;
    // Set by a modulator's Enabled parameter on any thread; the next block
    // or the main thread applies the change.
    std::atomic<bool> fEnabledChangePending{false};
    // Set by a host set of a modulator's target slot 2 .. 4.
    std::atomic<bool> fSlotChangePending{false};
    MModulationObjectsImpl fObjects{*this};
};

