#pragma once
// The modulation engine of one plug-in object: its modulators,
// multiparameters, arpeggiator and MIDI controller assignments, their host
// parameter groups, their part of the plug-in state, randomisation and the
// upkeep after the effect's parameters change. The bridge reaches it only
// through MModulationEngine.
//
// Locks, whenever more than one is needed: the plug-in's set-up lock, its
// editor lock, its processing lock, then a target lock. Everything here
// that changes what the processing reads takes the processing lock.

#include "core/MString.h"
#include "modulation/MArp.h"
#include "modulation/MLFO.h"
#include "modulation/MMIDIControllers.h"
#include "modulation/MMultiParameter.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MAudioPlugin;
class MAutomationAdapter;
struct XMLStoreContext;

class MModulationEngineImpl {
public:
    // Most modulators, multiparameters and controller records one plug-in
    // may have; stored counts and requests are clamped to these.
    static constexpr int32_t kMaxModulators = 64;
    static constexpr int32_t kMaxMultiParameters = 64;

    explicit MModulationEngineImpl(MAudioPlugin& plugin);
    ~MModulationEngineImpl();
    MModulationEngineImpl(const MModulationEngineImpl&) = delete;
    MModulationEngineImpl& operator=(const MModulationEngineImpl&) = delete;

    // --- What exists (set-up code, before the host parameters are made) ---
    void CreateModulators(int32_t count);
    void CreateMultiParameters(int32_t count);
    void CreateArp();
    void CreateControllers(int32_t assignments, int32_t noteControllers);

    // --- Host parameter groups ------------------------------------------------
    // The group builders in their order: modulators, multiparameters,
    // controller assignments, arpeggiator.
    void CreateLFOParameters();
    void CreateMultiParameterParameters();
    void CreateControllerParameters();
    void CreateArpParameters();
    // After the plug-in numbered its parameters: names the sub-presets.
    void InitializePresets(const MString& productName);

    // --- Set-up and processing hooks ---------------------------------------------
    // Every modulator for the rate, under the processing lock.
    void Prepare(double sampleRate);
    // The parameter-changed hook: learning of every modulator and
    // multiparameter.
    void ParameterChanged(int32_t index, double value);

    // --- State ----------------------------------------------------------------------
    // On the plug-in's settings element: "LFOs", "MultiParameters",
    // "Arp" and the controller attributes and sub-items.
    void Store(XMLStoreContext& context, bool fromPreset);

    // --- Randomisation and upkeep -------------------------------------------------
    // For every modulator whose Enabled value differs from its applied
    // state: apply it and UpdateLFOValueBackup.
    void ApplyEnabledChanges();
    void UpdateLFOValueBackup(int32_t modulatorIndex);
    void DisableAllModulators();
    void RestoreAllModulatorTargets();
    // One step of the process-wide seed: bit 16 randomises the modulators,
    // else they are all switched off.
    void GenerateRandomLFOSettings();
    void RandomizeModulators();
    void RandomizeModulator(MLFO& modulator);
    void RandomizeTargets(MLFO& modulator);
    // "Mod " + (index + 1), or "REC" while the modulator learns.
    MString ModulatorCaption(int32_t modulatorIndex) const;
    // After the effect rebuilt its parameters (set-up, editor and
    // processing locks held by the caller): drops targets of parameters
    // that are gone and looks every assignment up again.
    void RevalidateTargets();

    MAudioPlugin& GetPlugin() const { return *fPlugin; }

    MLFOList modulators;
    MMultiParameterList multiParameters;
    std::unique_ptr<MArp> arp;
    MMIDIControllers controllers;
    // Set after a modulator changed so that the processing picks it up.
    std::atomic<bool> modulatorsChanged{false};
    // Whether multiparameters were asked for (a count of 0 included).
    bool multiParametersPresent = false;

private:
    MAutomationAdapter* AddParameter(MPluginParameterInfo& record, const MString& groupName, int32_t orderKey);

    MAudioPlugin* fPlugin;
};
