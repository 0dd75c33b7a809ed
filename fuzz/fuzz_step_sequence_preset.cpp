// Step sequences come from presets files and the clipboard: any document
// must load into the step sequencer window of a generator (or be refused
// with MException) and leave the count within 2..32, every value within
// -1..1 and every step type within 0..36.
//
// Input: an XML document, read as a preset's settings.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/MException.h"
#include "dsp/MSignalGenerator.h"
#include "gui/graphs/MStepSequencerEditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    static const std::unique_ptr<MSignalGenerator> generator = std::make_unique<MSignalGenerator>();
    generator->stepItemCount = 8;
    MStepSequencerEditor window("fuzz", "fuzz", &generator->stepItemCount, generator->stepValues, 2, generator.get(),
                                nullptr);
    try {
        window.LoadPresetSettings(root);
    } catch (const MException&) {
    }
    FuzzCheck(generator->stepItemCount >= 2 && generator->stepItemCount <= 32);
    FuzzCheck(window.GetQuantization() >= 1 && window.GetQuantization() <= 100);
    for (int32_t i = 0; i < 32; ++i) {
        FuzzCheck(std::isfinite(generator->stepValues[i]) && std::fabs(generator->stepValues[i]) <= 1.0f);
        FuzzCheck(generator->stepTypes[i] < 37);
    }
    return 0;
}
