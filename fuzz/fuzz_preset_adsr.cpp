// ADSR presets come from the shared presets file, other users' exports and
// the clipboard: any preset must be taken by the ADSR's manager (or refused
// with MException) and leave an envelope that plays.
//
// Input: a "preset" element, plain or compressed.

#include "PresetFuzzSupport.h"

#include "dsp/MADSR.h"
#include "presets/instances/MADSRPresets.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::unique_ptr<MADSR> adsr = std::make_unique<MADSR>();
    MXMLItem settings;
    if (!DecodeFuzzedPreset(data, size, ADSRPresetManager(*adsr), settings))
        return 0;
    try {
        MPresetOwnerTraits<MADSR>::LoadPreset(*adsr, settings, nullptr);
    } catch (const MException&) {
        return 0;
    }
    MPresetOwnerTraits<MADSR>::PostProcessRandomSettings(*adsr);
    MADSRVoiceState voice;
    adsr->StartNote(voice, 0);
    adsr->Release(voice, true, 0);
    return 0;
}
