// Signal-generator presets of the three kinds a generator keeps (the whole
// generator, the harmonics generator's part, the advanced part): any preset
// must be read (or refused with MException) without reading or writing
// outside the generator's tables, and leave settings the table builds from.
//
// Input: one byte choosing the kind, then a "preset" element, plain or
// compressed.

#include "PresetFuzzSupport.h"

#include "dsp/MSignalGenerator.h"
#include "presets/instances/MSignalGeneratorPresets.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void CheckFuzzedGenerator(const MSignalGenerator& generator)
{
    if (generator.stepItemCount < 1 || generator.stepItemCount > MSignalGenerator::kMaxSteps)
        __builtin_trap();
    for (const uint8_t type : generator.stepTypes)
        if (type >= MSignalGenerator::kStepShapeCount)
            __builtin_trap();
    if (generator.harmonicCount < 1 || generator.harmonicCount > MSignalGenerator::kMaxHarmonics)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::unique_ptr<MSignalGenerator> generator = std::make_unique<MSignalGenerator>();
    MXMLItem settings;
    if (!DecodeFuzzedPreset(data + 1, size - 1, SignalGeneratorPresetManager(*generator), settings))
        return 0;
    try {
        XMLStoreContext reading{0, &settings};
        switch (data[0] % 3) {
        case 0:
            MPresetOwnerTraits<MSignalGenerator>::LoadPreset(*generator, settings, nullptr);
            MPresetOwnerTraits<MSignalGenerator>::PostProcessRandomSettings(*generator);
            break;
        case 1:
            generator->StoreHarmonicsGenerator(reading);
            generator->Update();
            break;
        default:
            generator->StoreOperations(reading);
            break;
        }
        generator->UpdateWaveTable();
    } catch (const MException&) {
    }
    CheckFuzzedGenerator(*generator);
    return 0;
}
