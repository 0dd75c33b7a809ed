/*
 * Turns the Length and Type records into a factor in cycles per whole note, and on each block
 * turns the host's tempo and song position into a rate in cycles per sample and a start phase.
 * Store reads or writes the settings and then reapplies them. Panel changes apply the settings
 * before forwarding OnChange.
 */
#include "modulation/MLFOSync.h"

#include "io/MXMLItem.h"
#include "modulation/MRecordStore.h"
#include "plugin/MPluginDescription.h"

#include <algorithm>
#include <cmath>

const char* const MLFOSync::kLengthNames[kLengthCount] = {
    "128", "64", "32", "16", "8", "4", "2", "1", "1 / 2", "1 / 4", "1 / 8", "1 / 16", "1 / 32", "1 / 64", "1 / 128"};
const char* const MLFOSync::kTypeNames[kTypeCount] = {"Straight", "Triplets", "Dotted", "Tuplets"};

double MLFOSync::Factor(int32_t lengthIndex, int32_t typeIndex) noexcept
{
    // A dotted note is 3/2 as long, so 2/3 as many cycles per whole note
    // would be expected; stored settings rely on 4/3.
    static const double kTypeMultipliers[kTypeCount] = {1.0, 1.5, 4.0 / 3.0, 1.25};
    lengthIndex = std::clamp(lengthIndex, int32_t(0), kLengthCount - 1);
    typeIndex = std::clamp(typeIndex, int32_t(0), kTypeCount - 1);
    // Example: index 9 ("1 / 4") with Triplets gives 2^(9 - 7) x 1.5 = 6 cycles per whole note.
    return std::ldexp(1.0, lengthIndex - kDefaultLength) * kTypeMultipliers[typeIndex];
}

void MLFOSync::UpdateFactor() noexcept
{
    // A missing record falls back to index 7 and Straight, which gives a factor of 1.
    factor = Factor(length ? length->integer.value : kDefaultLength, type ? type->integer.value : 0);
}

double MLFOSync::PhaseOffset() const noexcept
{
    return phase ? phase->value : 0.0;
}

void MLFOSync::ComputeRate(const MPluginProcessInfo* transport, double* phaseOut, double* rate,
                           const double* sampleRate) const noexcept
{
    // Example: 120 BPM at 48000 Hz with factor 1 gives 120 / 11520000, about 1.04e-5 cycles per
    // sample, so one cycle takes two seconds.
    if (!enabled || transport == nullptr || transport->tempo < 0)
        return;
    // tempo / 60 beats a second, four beats a whole note.
    *rate = transport->tempo / (*sampleRate * 240.0) * factor;
    // The position is scaled by a quarter before the factor. At position 8 with factor 1, the
    // phase is the offset plus 2 cycles.
    if (transport->musicalPosition >= 0)
        *phaseOut = PhaseOffset() + transport->musicalPosition * factor * 0.25;
}

void MLFOSync::Store(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreOptionalFlag(item, writing, "Enabled", enabled, false);
    if (length) {
        // Stored relative to "1", so that "1" is 0 and "1 / 128" is 7.
        if (writing) {
            item.SetAttribute("Length", length->integer.value - kDefaultLength);
        } else {
            // A missing attribute reads as 0, which is "1". Out-of-range values are clamped to the
            // 15 lengths, so -10 becomes index 0.
            const int64_t stored = item.GetAttribute("Length", "0").ToInteger(10);
            length->integer.value =
                static_cast<int32_t>(std::clamp<int64_t>(stored + kDefaultLength, 0, kLengthCount - 1));
        }
    }
    if (type)
        StoreRecordInteger(item, writing, "Type", *type, 0);
    if (phase)
        StoreRecordValue(item, writing, "Phase", *phase, kDefaultPhase);
    // The factor must follow the loaded records before the next block uses it.
    if (!writing)
        Apply();
}

void MLFOSync::OnControlChanged(MOnNotifyParams* params)
{
    // Apply runs first so that listeners of OnChange already see the updated factor.
    Apply();
    OnChange.Forward(params);
}

void MLFOSync::OnEnableClicked(MOnItemParams<MCaptionButton*>* params)
{
    // The click is rewrapped with the same processor and sender, so both paths go through one
    // handler.
    MOnNotifyParams notification(params->processor, params->sender);
    OnControlChanged(&notification);
}
