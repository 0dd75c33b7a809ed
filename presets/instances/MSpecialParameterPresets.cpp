/*
 * Lets the randomization of special parameters draw ADSR envelopes and signal generators from
 * their own embedded managers. One object for the whole process is registered by
 * InstallSpecialParameterPresets.
 */
#include "presets/instances/MSpecialParameterPresets.h"

#include "core/MRandom.h"
#include "presets/instances/MADSRPresets.h"
#include "presets/instances/MSignalGeneratorPresets.h"

namespace {

template <class Object>
bool SpecialParameterFromPresets(MPresetManagerT<Object>& manager)
{
    // One bit of a fresh random draw decides each branch. A false result tells the caller to use
    // plain random values instead.
    if ((MRandom::Next() & 0x10000) != 0)
        return false;
    if ((MRandom::Next() & 0x10000) == 0)
        return manager.LoadRandomPreset(nullptr);
    // Fewer than two presets to mix load nothing.
    return manager.GenerateRandomSettings() >= 2;
}

}  // namespace

bool MSpecialParameterPresetManagers::Randomize(MADSR& adsr)
{
    return SpecialParameterFromPresets(ADSRPresetManager(adsr));
}

bool MSpecialParameterPresetManagers::Randomize(MSignalGenerator& generator)
{
    return SpecialParameterFromPresets(SignalGeneratorPresetManager(generator));
}

void InstallSpecialParameterPresets() noexcept
{
    // A function-local static keeps the registered pointer valid for the life of the process;
    // repeated installs register the same object.
    static MSpecialParameterPresetManagers presets;
    MSetSpecialParameterPresets(&presets);
}
