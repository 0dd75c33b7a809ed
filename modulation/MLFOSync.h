#pragma once
// Tempo synchronisation of a modulator: a note length and type that turn the
// host's tempo into the oscillator's rate, and a phase offset to the song
// position. Length, Type and Phase are declaration records owned by the
// modulator; this object only points at them. The rate computation runs on
// the audio thread once per block and reads the records without a lock: a
// change from the panel takes effect at the next block.

#include "core/MEvent.h"

#include <cstdint>

class MCaptionButton;
struct MPluginParameterInfo;
struct MPluginProcessInfo;
struct XMLStoreContext;

class MLFOSync : public MEventTarget {
public:
    static constexpr int32_t kLengthCount = 15;
    static constexpr int32_t kTypeCount = 4;
    static constexpr int32_t kDefaultLength = 7; // "1": one cycle per whole note
    static constexpr double kDefaultPhase = 0.25;
    // "128" .. "1" .. "1 / 128" and "Straight" .. "Tuplets", by index.
    static const char* const kLengthNames[kLengthCount];
    static const char* const kTypeNames[kTypeCount];

    MLFOSync() = default;
    ~MLFOSync() override = default;
    MLFOSync(const MLFOSync&) = delete;
    MLFOSync& operator=(const MLFOSync&) = delete;

    // Cycles per whole note: 2^(lengthIndex - 7) x 1, 1.5, 4/3 or 1.25
    // (indices clamped).
    static double Factor(int32_t lengthIndex, int32_t typeIndex) noexcept;

    // factor from the Length and Type records (index 7 and "Straight" when
    // a record is missing).
    void UpdateFactor() noexcept;
    // With sync on and a tempo (not negative): rate = cycles per sample; with
    // a position too (not negative): phase = offset + cycles since the song
    // start. Writes nothing otherwise.
    void ComputeRate(const MPluginProcessInfo* transport, double* phase, double* rate,
                     const double* sampleRate) const noexcept;
    // Two-way store on the modulator's "Sync" element; Apply after reading.
    void Store(XMLStoreContext& context);
    // Every control of the synchronisation panel: Apply, then OnChange with
    // the same parameters.
    void OnControlChanged(MOnNotifyParams* params);
    // The panel's "Enable" caption button: the same for its click.
    void OnEnableClicked(MOnItemParams<MCaptionButton*>* params);

    // Brings the modulator in line with the settings.
    virtual void Apply() { UpdateFactor(); }
    // The start phase in cycles: the Phase record, 0 without one.
    virtual double PhaseOffset() const noexcept;

    bool enabled = false;
    double factor = 1;
    MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnChange;
    // The modulator's records; phase may be null (then neither stored nor
    // shown).
    MPluginParameterInfo* length = nullptr;
    MPluginParameterInfo* type = nullptr;
    MPluginParameterInfo* phase = nullptr;
};
