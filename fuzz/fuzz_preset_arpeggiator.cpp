// The arpeggiator's presets come from the shared presets file, other users'
// exports and the clipboard: any preset must be read (or refused with
// MException) and leave settings in range that a block runs with finite
// output.
//
// Input: a "preset" element, plain or compressed.

#include "ModulationPresetFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MModulationEngineImpl& engine = ModulationPresetFuzzEngine();
    ModulationPresetFuzzApply(data, size, ArpPresetManager(*engine.arp), *engine.arp);
    return 0;
}
